import { useCallback, useRef, useState } from "react";
import { toast } from "../shared/ui";
import { ApiError } from "../account";
import { historyErrorText, invalidateRecordCache, type HistoryEntry } from "../workspace";
import { DictationStore } from "./dictation-store";
import {
  CACHED_AUDIO_TIMEOUT_TEXT,
  isAudioExpired,
  recordChanged,
  retryKeptAudio,
  RETRY_TEXTS,
  type RetryServices,
} from "./retranscription";

export interface RetryTranscriptionView {
  retry: (record: HistoryEntry) => Promise<HistoryEntry | undefined>;
  retrying: boolean;
  retryingId: string | null;
  retryError: string | null;
  recovered: boolean;
  reset: () => void;
}

const blank = (text: string) => text.trim() === "";

// A service's answer is a body, a failed fetch an English text: neither is shown as it is.
function failureText(error: unknown): string {
  if (error instanceof ApiError || error instanceof TypeError) {
    return historyErrorText(error, CACHED_AUDIO_TIMEOUT_TEXT);
  }
  return (error instanceof Error && error.message) || CACHED_AUDIO_TIMEOUT_TEXT;
}

function forget(id: string) {
  invalidateRecordCache(id);
  DictationStore.getState().bumpHistoryVersion();
}

/** One retranscription at a time for the history pages; every outcome ends in one toast. */
export function useRetryTranscription(services?: Partial<RetryServices>): RetryTranscriptionView {
  const [retryingId, setRetryingId] = useState<string | null>(null);
  const [retryError, setRetryError] = useState<string | null>(null);
  const [recovered, setRecovered] = useState(false);
  const running = useRef(false);

  const retry = useCallback(
    async (record: HistoryEntry) => {
      if (running.current) return undefined;
      running.current = true;
      setRetryingId(record.id);
      setRetryError(null);
      setRecovered(false);
      const fail = (text: string) => {
        setRetryError(text);
        toast({ title: RETRY_TEXTS.failedTitle, description: text, variant: "destructive" });
      };
      try {
        const read = await retryKeptAudio(record, services);
        const stillEmpty =
          read.status === "failed" && blank(read.finalText) && blank(read.rawTranscript);
        // A record the re-reads never saw change was not transcribed again, whatever old text
        // it still holds.
        if (stillEmpty || !recordChanged(record, read)) {
          fail(CACHED_AUDIO_TIMEOUT_TEXT);
          return read;
        }
        setRecovered(read.status === "success");
        forget(record.id);
        toast({ title: RETRY_TEXTS.recoveredTitle, description: RETRY_TEXTS.recovered });
        return read;
      } catch (error) {
        if (isAudioExpired(error)) {
          setRetryError(RETRY_TEXTS.audioExpired);
          toast({
            title: RETRY_TEXTS.audioExpired,
            description: RETRY_TEXTS.expiredDescription,
            variant: "destructive",
          });
          forget(record.id);
          return undefined;
        }
        fail(failureText(error));
        return undefined;
      } finally {
        running.current = false;
        setRetryingId(null);
      }
    },
    [services],
  );

  const reset = useCallback(() => {
    setRetryError(null);
    setRecovered(false);
    setRetryingId(null);
  }, []);

  return { retry, retrying: retryingId !== null, retryingId, retryError, recovered, reset };
}
