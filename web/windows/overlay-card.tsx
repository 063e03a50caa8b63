import { cn, Icon } from "../shared/ui";
import type { OverlayPageState } from "./overlay-page-state";
import { OverlaySoundwave } from "./overlay-soundwave";
import { OVERLAY_MODE_LABELS, OVERLAY_TEXTS } from "./overlay-texts";

const SPARKLES = "fa-duotone fa-solid fa-sparkles";

/** The compact card: the dictation's state, a notice, or the live level. */
export function OverlayCard({ page }: { page: OverlayPageState }) {
  const { state, error, deepText, modeNotice, level } = page;
  const recording = state.status === "recording";
  const processing = state.status === "processing";
  return (
    <div
      data-testid="overlay-card"
      className="flex h-16 w-[260px] items-center gap-3 rounded-2xl border border-border bg-card/95 px-4 text-card-foreground shadow-lg"
    >
      <div className="flex shrink-0 items-center gap-2">
        {error !== null ? (
          <Icon icon="fa-duotone fa-solid fa-circle-exclamation" className="text-destructive" />
        ) : processing ? (
          <Icon icon="fa-duotone fa-solid fa-spinner" spin />
        ) : (
          <span
            data-testid="overlay-dot"
            className={cn(
              "h-2.5 w-2.5 rounded-full",
              recording ? "animate-pulse bg-red-500" : "bg-muted-foreground/50",
            )}
          />
        )}
        {error === null && (
          <Icon
            icon={deepText || state.mode === "assistant" ? SPARKLES : "fa-duotone fa-solid fa-pen"}
          />
        )}
      </div>
      <div className="min-w-0 flex-1 text-sm">
        {error !== null ? (
          <p className="line-clamp-2 text-destructive">{error}</p>
        ) : deepText && deepText.detail ? (
          <p className="line-clamp-2">
            {deepText.message}
            <span className="text-muted-foreground"> {deepText.detail}</span>
          </p>
        ) : deepText ? (
          <p className="line-clamp-2 italic">{deepText.message || OVERLAY_TEXTS.emptyField}</p>
        ) : modeNotice ? (
          <p className="truncate">{OVERLAY_MODE_LABELS[modeNotice]}</p>
        ) : processing ? (
          <p className="truncate">{OVERLAY_TEXTS.processing}</p>
        ) : (
          <OverlaySoundwave level={level} recording={recording} />
        )}
      </div>
    </div>
  );
}
