import { useRef, useState, type SyntheticEvent } from "react";
import { Button, cn, Icon } from "../../../shared/ui";
import { audioExpiryLabel, formatPlayerTime, formatPlayerTimes, isAudioAvailable } from "../audio";
import { waveformBars } from "../labels";
import { useMinuteClock } from "./clock";
import type { HistoryEntry } from "../records";
import { HISTORY_VIEW_TEXTS as T } from "./texts";

export interface HistoryAudioPlayerProps {
  entry: HistoryEntry;
  variant: "full" | "compact";
  now?: number;
  showTtl?: boolean;
}

// The player sits inside clickable rows: its clicks and keys are its own.
const keepInside = (event: SyntheticEvent) => event.stopPropagation();

/** The record's kept audio, played from its signed address while the service keeps it. */
export function HistoryAudioPlayer({
  entry,
  variant,
  now,
  showTtl = true,
}: HistoryAudioPlayerProps) {
  const clock = useMinuteClock();
  const at = now ?? clock;
  const available = isAudioAvailable(entry, at);
  const audioRef = useRef<HTMLAudioElement>(null);
  const [playingState, setPlaying] = useState(false);
  const [position, setPosition] = useState(0);
  const [mediaDuration, setMediaDuration] = useState<number | null>(null);
  const duration = mediaDuration ?? entry.durationSeconds ?? 0;
  const full = variant === "full";
  const barHeight = full ? 38 : 30;

  // The audio element goes with the audio: nothing plays any more.
  const playing = playingState && available;

  const toggle = () => {
    const audio = audioRef.current;
    if (!audio) return;
    if (audio.paused) {
      // Some engines give no promise; a refusal leaves the button on play.
      Promise.resolve()
        .then(() => audio.play())
        .catch(() => setPlaying(false));
    } else {
      audio.pause();
    }
  };

  const seek = (event: React.MouseEvent<HTMLDivElement>) => {
    const audio = audioRef.current;
    if (!audio || !(duration > 0)) return;
    const box = event.currentTarget.getBoundingClientRect();
    const fraction = box.width > 0 ? (event.clientX - box.left) / box.width : 0;
    audio.currentTime = Math.min(1, Math.max(0, fraction)) * duration;
    setPosition(audio.currentTime);
  };

  const fraction = duration > 0 ? Math.min(1, position / duration) : 0;
  const label = !available ? T.audioGone : playing ? T.pause : T.play;
  return (
    <div
      className={cn("flex flex-col gap-1", full ? "w-full" : "w-56")}
      data-testid="history-audio-player"
      onClick={keepInside}
      onKeyDown={keepInside}
    >
      <div className="flex items-center gap-phi-2">
        <Button
          type="button"
          size="icon"
          variant="secondary"
          className="h-8 w-8 shrink-0 rounded-full"
          aria-label={label}
          title={label}
          disabled={!available}
          onClick={toggle}
        >
          <Icon icon={playing ? "fa-solid fa-pause" : "fa-solid fa-play"} />
        </Button>
        <div
          className="relative flex flex-1 cursor-pointer items-center gap-px"
          style={{ height: barHeight }}
          onClick={seek}
          aria-hidden
        >
          {waveformBars(entry.id).map((bar, index) => (
            <span
              key={index}
              className={cn(
                "flex-1 rounded-sm",
                index / 20 < fraction ? "bg-primary" : "bg-muted-foreground/40",
              )}
              style={{ height: Math.round(bar * barHeight) }}
            />
          ))}
          {playing || position > 0 ? (
            <span
              className="absolute top-0 h-full w-px bg-foreground"
              style={{ left: `${fraction * 100}%` }}
            />
          ) : null}
        </div>
        <span className="shrink-0 text-xs tabular-nums text-muted-foreground">
          {full || playing ? formatPlayerTimes(position, duration) : formatPlayerTime(duration)}
        </span>
      </div>
      {showTtl ? (
        <span className="text-xs text-muted-foreground">{audioExpiryLabel(entry, at)}</span>
      ) : null}
      {available && entry.audioUrl ? (
        <audio
          ref={audioRef}
          src={entry.audioUrl}
          preload="metadata"
          onPlay={() => setPlaying(true)}
          onPause={() => setPlaying(false)}
          onEnded={() => setPlaying(false)}
          onTimeUpdate={(event) => setPosition(event.currentTarget.currentTime)}
          onLoadedMetadata={(event) => {
            const value = event.currentTarget.duration;
            if (Number.isFinite(value) && value > 0) setMediaDuration(value);
          }}
        />
      ) : null}
    </div>
  );
}

export function RecordStatusBadge({
  expired,
  recovered,
}: {
  expired: boolean;
  recovered: boolean;
}) {
  const text = recovered ? T.recovered : expired ? T.cacheExpired : T.transcriptionFailed;
  return (
    <span
      className={cn(
        "rounded-full px-2 text-xs font-medium",
        recovered ? "bg-secondary text-foreground" : "bg-destructive/10 text-destructive",
      )}
    >
      {text}
    </span>
  );
}
