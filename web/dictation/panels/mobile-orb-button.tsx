import { cn, Icon } from "../../shared/ui";
import type { OrbState } from "../controls";
import { PANEL_TEXTS } from "./texts";

export interface MobileOrbButtonProps {
  state: OrbState;
  size?: "home" | "session";
  tone?: "brand" | "assistant";
  disabled?: boolean;
  label?: string;
  onClick?: () => void;
}

/** The phone's round dictation button. */
export function MobileOrbButton({
  state,
  size = "home",
  tone = "brand",
  disabled = false,
  label = PANEL_TEXTS.orbDefaultLabel,
  onClick,
}: MobileOrbButtonProps) {
  const busy = state === "transcribing" || state === "structuring";
  const icon =
    state === "recording"
      ? "fa-solid fa-stop"
      : busy
        ? "fa-duotone fa-solid fa-spinner"
        : "fa-duotone fa-solid fa-microphone";
  return (
    <button
      type="button"
      aria-label={label}
      disabled={disabled || busy}
      data-state={state}
      data-tone={tone === "assistant" && state === "idle" ? "assistant" : undefined}
      onClick={onClick}
      className={cn(
        "inline-flex shrink-0 items-center justify-center rounded-full bg-primary text-primary-foreground shadow-md transition disabled:opacity-50",
        "data-[state=recording]:bg-destructive data-[tone=assistant]:bg-violet-600",
        size === "home" ? "size-24 text-3xl" : "size-14 text-xl",
      )}
    >
      <Icon icon={icon} spin={busy} />
    </button>
  );
}
