import { cn } from "../shared/ui";

export const WAVE_BARS = 16;

/** Bar heights in px (3 to 22): highest in the middle, odd bars lower. */
export function waveBarHeights(level: number, bars = WAVE_BARS): number[] {
  const clamped = Number.isFinite(level) ? Math.min(Math.max(level, 0), 1) : 0;
  const centre = (bars - 1) / 2;
  return Array.from({ length: bars }, (_, i) => {
    const value = clamped * (1 - (0.55 * Math.abs(i - centre)) / centre) * (i % 2 === 0 ? 1 : 0.7);
    return 3 + value * 19;
  });
}

export function OverlaySoundwave({ level, recording }: { level: number; recording: boolean }) {
  return (
    <div className="flex h-[22px] items-center gap-[2px]" aria-hidden="true">
      {waveBarHeights(recording ? level : 0).map((height, i) => (
        <span
          key={i}
          data-testid="wave-bar"
          className={cn(
            "w-[2px] rounded-full transition-[height] duration-100",
            recording ? "bg-primary" : "bg-muted-foreground/40",
          )}
          style={{ height: `${height}px` }}
        />
      ))}
    </div>
  );
}
