import { useCallback, useState } from "react";
import type { ActivityMode } from "../../dictation";
import { toast } from "../../shared/ui";
import { getPhoneRemoteRecorder, type PhoneRemoteRecorder } from "./phone-recorder";

export const PHONE_MIC_TEXTS = {
  unavailable: "Micro téléphone indisponible",
  cannotStart: "Impossible de démarrer le micro.",
} as const;

export interface PhoneMicrophone {
  recording: boolean;
  mode: ActivityMode | null;
  start(mode: ActivityMode): Promise<void>;
  stop(): Promise<void>;
  toggle(mode: ActivityMode): Promise<void>;
}

/** The phone pages' control of the recorder for the paired machine. */
export function usePhoneMicrophone(
  machineId: string,
  recorderFor: (machineId: string) => PhoneRemoteRecorder = getPhoneRemoteRecorder,
): PhoneMicrophone {
  const [recording, setRecording] = useState(() => recorderFor(machineId).isRecording());
  const [mode, setMode] = useState(() => recorderFor(machineId).currentMode());

  const start = useCallback(
    async (next: ActivityMode) => {
      setRecording(true);
      setMode(next);
      try {
        await recorderFor(machineId).start(next);
      } catch (error) {
        setRecording(false);
        setMode(null);
        const message = error instanceof Error && error.message ? error.message : null;
        toast({
          title: PHONE_MIC_TEXTS.unavailable,
          description: message ?? PHONE_MIC_TEXTS.cannotStart,
          variant: "destructive",
        });
      }
    },
    [machineId, recorderFor],
  );

  const stop = useCallback(async () => {
    try {
      await recorderFor(machineId).stop();
    } finally {
      setRecording(false);
      setMode(null);
    }
  }, [machineId, recorderFor]);

  const toggle = useCallback(
    (next: ActivityMode) => (recording ? stop() : start(next)),
    [recording, start, stop],
  );

  return { recording, mode, start, stop, toggle };
}
