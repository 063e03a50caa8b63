import { useEffect, useMemo, useRef } from "react";
import { cn } from "../../shared/ui";
import { AmbientSessionStore } from "../session-store";
import {
  BAR_FLOOR,
  barLayout,
  DEFAULT_BAR_COUNT,
  stepBars,
  type BarTone,
} from "./level-bars-model";

export interface AudioLevelBarsProps {
  /** Starting levels, 0..1. */
  level?: number;
  systemLevel?: number;
  /** Two interleaved rows: the microphone and the computer's sound. */
  dual?: boolean;
  /** Follows the consultation's live levels; otherwise the bars rest at the floor. */
  live?: boolean;
  barCount?: number;
  className?: string;
}

const TONE_CLASS: Record<BarTone, string> = {
  mono: "bg-primary shadow-[0_0_6px] shadow-primary/30",
  mic: "bg-primary shadow-[0_0_6px] shadow-primary/30",
  system: "bg-amber-400 shadow-[0_0_6px] shadow-amber-400/30",
};

const scale = (value: number) => `scaleY(${value.toFixed(3)})`;

/** Animated level bars; frames write the bars' transforms directly, React renders once. */
export function AudioLevelBars({
  level = 0,
  systemLevel = 0,
  dual = false,
  live = false,
  barCount = DEFAULT_BAR_COUNT,
  className,
}: AudioLevelBarsProps) {
  const layout = useMemo(() => barLayout(barCount, dual), [barCount, dual]);
  const bars = useRef<(HTMLSpanElement | null)[]>([]);
  const levels = useRef({ mic: level, system: systemLevel });

  useEffect(() => {
    if (!live) {
      for (const bar of bars.current) if (bar) bar.style.transform = scale(BAR_FLOOR);
      return;
    }
    const read = (s: ReturnType<typeof AmbientSessionStore.getState>) => {
      levels.current = { mic: s.audioLevelMic, system: s.audioLevelSys };
    };
    read(AmbientSessionStore.getState());
    const stop = AmbientSessionStore.subscribe(read);
    let values = layout.map(() => BAR_FLOOR);
    let frame = 0;
    const tick = () => {
      values = stepBars(values, layout, levels.current.mic, levels.current.system);
      values.forEach((value, i) => {
        const bar = bars.current[i];
        if (bar) bar.style.transform = scale(value);
      });
      frame = requestAnimationFrame(tick);
    };
    frame = requestAnimationFrame(tick);
    return () => {
      stop();
      cancelAnimationFrame(frame);
    };
  }, [live, layout]);

  return (
    <div
      className={cn("flex h-10 items-center gap-[2px]", className)}
      aria-hidden="true"
      data-testid="audio-level-bars"
    >
      {layout.map((bar, i) => (
        <span
          key={i}
          ref={(node) => {
            bars.current[i] = node;
          }}
          data-tone={bar.tone}
          className={cn("h-full w-[2px] origin-center rounded-full", TONE_CLASS[bar.tone])}
          style={{ transform: scale(BAR_FLOOR) }}
        />
      ))}
    </div>
  );
}
