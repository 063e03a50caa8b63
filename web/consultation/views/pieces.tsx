import type { ReactNode } from "react";
import { cn, Icon } from "../../shared/ui";
import type { AmbientModelOptions } from "../models";
import { VIEW_TEXTS } from "./texts";

export function KeyCap({ children }: { children: ReactNode }) {
  return (
    <kbd className="rounded border border-border bg-muted px-1.5 py-0.5 font-mono text-[11px]">
      {children}
    </kbd>
  );
}

export function ModelChip({ name }: { name: string }) {
  if (!name) return null;
  return (
    <span className="rounded-full bg-primary/10 px-2 py-0.5 text-xs text-primary">{name}</span>
  );
}

export function Spinner() {
  return (
    <Icon icon="fa-duotone fa-solid fa-spinner-third" spin className="text-2xl text-primary" />
  );
}

export interface ModelSelectProps {
  options: AmbientModelOptions;
  value: string | null;
  onChange: (id: string | null) => void;
  /** What follows the default template's name. */
  defaultMark?: string;
  label?: string;
  /** A label for screen readers only. */
  hiddenLabel?: boolean;
  disabled?: boolean;
  className?: string;
}

/** The automatic choice (value empty), then each template. */
export function ModelSelect({
  options,
  value,
  onChange,
  defaultMark = VIEW_TEXTS.defaultMark,
  label = VIEW_TEXTS.modelLabel,
  hiddenLabel = false,
  disabled = false,
  className,
}: ModelSelectProps) {
  return (
    <label className={cn("flex items-center gap-2 text-xs text-muted-foreground", className)}>
      <span className={hiddenLabel ? "sr-only" : undefined}>{label}</span>
      <select
        className="min-w-0 flex-1 rounded-md border border-border bg-background px-2 py-1 text-sm text-foreground"
        value={value ?? ""}
        disabled={disabled}
        onChange={(event) => onChange(event.target.value || null)}
      >
        <option value="">{options.autoLabel}</option>
        {options.templates.map((template) => (
          <option key={template.id} value={template.id}>
            {template.name}
            {template.id === options.defaultId ? defaultMark : ""}
          </option>
        ))}
      </select>
    </label>
  );
}
