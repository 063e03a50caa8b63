import { useEffect, useId, useRef, useState } from "react";
import { useShortcutRecorderStore } from "../dictation";
import { cn } from "../shared/ui";

export const RECORDER_TEXTS = { listening: "Appuyez...", used: "Déjà utilisé…" } as const;

const MODIFIER_KEYS = new Set(["Control", "Shift", "Alt", "Meta"]);

export interface ComboKeyEvent {
  key: string;
  ctrlKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
  metaKey: boolean;
}

/** The combination a key press makes, or null for a modifier pressed alone. */
export function comboFromKeyEvent(event: ComboKeyEvent): string | null {
  if (MODIFIER_KEYS.has(event.key)) return null;
  const key =
    event.key === " " ? "Space" : event.key.length === 1 ? event.key.toUpperCase() : event.key;
  const parts: string[] = [];
  if (event.ctrlKey) parts.push("Ctrl");
  if (event.shiftKey) parts.push("Shift");
  if (event.altKey) parts.push("Alt");
  if (event.metaKey) parts.push("Meta");
  parts.push(key);
  return parts.join("+");
}

export interface ShortcutRecorderProps {
  value: string;
  onChange: (combo: string) => void;
  /** Combinations of other actions, refused while recording. */
  used?: readonly string[];
  "aria-label"?: string;
}

/** A button that records the next combination pressed while it listens. */
export function ShortcutRecorder({
  value,
  onChange,
  used = [],
  "aria-label": ariaLabel,
}: ShortcutRecorderProps) {
  const id = useId();
  const capturing = useShortcutRecorderStore((s) => s.activeId === id);
  const startRecording = useShortcutRecorderStore((s) => s.startRecording);
  const stopRecording = useShortcutRecorderStore((s) => s.stopRecording);
  const [conflict, setConflict] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  // Set from the press that assigned a combination until the next turn, so that the click the
  // same press may produce does not start listening again.
  const justAssigned = useRef(false);
  const latest = useRef({ onChange, used });
  useEffect(() => {
    latest.current = { onChange, used };
  });

  useEffect(() => {
    if (!capturing) return;
    const onKeyDown = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopImmediatePropagation();
      if (event.key === "Escape") {
        stopRecording(id);
        return;
      }
      const combo = comboFromKeyEvent(event);
      if (combo === null) return;
      if (latest.current.used.includes(combo)) {
        setConflict(true);
        return;
      }
      latest.current.onChange(combo);
      justAssigned.current = true;
      setTimeout(() => {
        justAssigned.current = false;
      }, 0);
      stopRecording(id);
    };
    const onPointerDown = (event: PointerEvent) => {
      if (button.current && event.target instanceof Node && button.current.contains(event.target))
        return;
      stopRecording(id);
    };
    window.addEventListener("keydown", onKeyDown, true);
    window.addEventListener("pointerdown", onPointerDown, true);
    return () => {
      window.removeEventListener("keydown", onKeyDown, true);
      window.removeEventListener("pointerdown", onPointerDown, true);
    };
  }, [capturing, id, stopRecording]);

  // A recorder that goes away while listening must not leave the global shortcuts released.
  useEffect(() => () => stopRecording(id), [id, stopRecording]);

  const label = capturing ? (conflict ? RECORDER_TEXTS.used : RECORDER_TEXTS.listening) : value;
  return (
    <button
      ref={button}
      type="button"
      aria-label={ariaLabel}
      aria-pressed={capturing}
      onClick={() => {
        if (justAssigned.current) return;
        button.current?.focus();
        // A conflict belongs to the capture it happened in.
        setConflict(false);
        startRecording(id);
      }}
      className={cn(
        "min-w-32 rounded-phi-md border px-3 py-1.5 text-center font-mono text-sm transition-colors",
        capturing && conflict
          ? "border-destructive bg-destructive/10 text-destructive"
          : capturing
            ? "border-primary bg-primary/10 text-primary"
            : "border-border bg-background hover:bg-accent",
      )}
    >
      {label}
    </button>
  );
}
