import { useRef, type CSSProperties, type PointerEvent } from "react";
import type { DictationMode } from "../shared/settings";
import { cn, Icon, Switch } from "../shared/ui";

export const DICTATION_MODE_META: Record<DictationMode, { icon: string; label: string }> = {
  dictation: { icon: "fa-duotone fa-solid fa-microphone", label: "Dictée vocale" },
  assistant: { icon: "fa-duotone fa-solid fa-sparkles", label: "Assistant IA" },
};

export interface DictationModeSwitchProps {
  mode: DictationMode;
  onSwitch: () => void;
  locked?: boolean;
  shortcutHint?: string;
  compact?: boolean;
  className?: string;
}

export function DictationModeSwitch({
  mode,
  onSwitch,
  locked = false,
  shortcutHint,
  compact = false,
  className,
}: DictationModeSwitchProps) {
  const other: DictationMode = mode === "assistant" ? "dictation" : "assistant";
  const tooltip = locked
    ? "Mode verrouillé pendant la dictée en cours"
    : shortcutHint
      ? `Basculer le mode (${shortcutHint})`
      : "Basculer le mode";
  const label = (which: DictationMode) => (
    <button
      type="button"
      disabled={locked}
      onClick={() => {
        if (which !== mode) onSwitch();
      }}
      className={cn(
        "inline-flex items-center gap-1.5 text-sm",
        which === mode ? "font-semibold" : "font-normal text-muted-foreground",
      )}
    >
      <Icon icon={DICTATION_MODE_META[which].icon} />
      {DICTATION_MODE_META[which].label}
    </button>
  );
  return (
    <div
      role="group"
      aria-label="Mode de dictée"
      className={cn(
        compact ? "grid grid-cols-3 items-center gap-1" : "flex items-center gap-3",
        className,
      )}
    >
      {label("dictation")}
      <Switch
        checked={mode === "assistant"}
        onCheckedChange={() => onSwitch()}
        disabled={locked}
        aria-label={`Basculer vers le mode ${DICTATION_MODE_META[other].label}`}
        title={tooltip}
      />
      {label("assistant")}
    </div>
  );
}

export type OrbState = "idle" | "recording" | "transcribing" | "structuring";

export interface MicOrbProps {
  state: OrbState;
  level?: number;
  size?: "sm" | "md" | "lg";
  tone?: "default" | "assistant";
  onClick?: () => void;
  onPressStart?: () => void;
  onPressEnd?: () => void;
  onPressCancel?: () => void;
  disabled?: boolean;
  ariaLabel?: string;
  className?: string;
}

/** The round dictation button: a click, or push-to-talk when given press handlers. */
export function MicOrb({
  state,
  level = 1,
  size = "md",
  tone = "default",
  onClick,
  onPressStart,
  onPressEnd,
  onPressCancel,
  disabled,
  ariaLabel = "Démarrer ou arrêter la dictée",
  className,
}: MicOrbProps) {
  const pressed = useRef(false);
  const amplitude =
    state === "recording" ? Math.min(1, Math.max(0, Number.isFinite(level) ? level : 0)) : 1;
  const end = (handler?: () => void) => {
    if (!pressed.current) return;
    pressed.current = false;
    handler?.();
  };
  const pressHandlers = onPressStart
    ? {
        onPointerDown: (event: PointerEvent<HTMLButtonElement>) => {
          if (event.button !== 0 || pressed.current) return;
          event.currentTarget.setPointerCapture?.(event.pointerId);
          pressed.current = true;
          onPressStart();
        },
        onPointerUp: () => end(onPressEnd),
        onPointerCancel: () => end(onPressCancel),
        onLostPointerCapture: () => end(onPressCancel),
        onBlur: () => end(onPressCancel),
        onClick: (event: { detail: number }) => {
          // A keyboard activation has no pointer press before it.
          if (event.detail !== 0 || pressed.current) return;
          onPressStart();
          onPressEnd?.();
        },
      }
    : { onClick: () => onClick?.() };
  return (
    <div
      className={cn("mic-orb", className)}
      data-state={state}
      data-size={size === "md" ? undefined : size}
      data-tone={tone === "default" ? undefined : tone}
      style={{ "--orb-amp": amplitude } as CSSProperties}
    >
      <span className="mic-orb__ring" aria-hidden />
      <span className="mic-orb__ring" aria-hidden />
      <span className="mic-orb__spinner" aria-hidden />
      <button
        type="button"
        className="mic-orb__btn"
        aria-label={ariaLabel}
        disabled={disabled}
        {...pressHandlers}
      >
        <Icon icon="fa-duotone fa-solid fa-microphone" className="mic-orb__icon" />
        <span className="mic-orb__bars" aria-hidden>
          {[0, 1, 2, 3, 4].map((i) => (
            <span key={i} />
          ))}
        </span>
        <span className="mic-orb__dots" aria-hidden>
          {[0, 1, 2].map((i) => (
            <span key={i} />
          ))}
        </span>
        <span className="mic-orb__sparkles" aria-hidden>
          {[0, 1, 2].map((i) => (
            <span key={i} />
          ))}
        </span>
      </button>
    </div>
  );
}

export function AwaitingTranscriptLoader({ label }: { label: string }) {
  return (
    <div
      role="status"
      aria-live="polite"
      className="absolute inset-0 z-20 flex items-center justify-center gap-2 bg-background/70 text-sm text-muted-foreground"
    >
      <Icon icon="fa-duotone fa-solid fa-spinner" spin />
      <span>{label}</span>
    </div>
  );
}
