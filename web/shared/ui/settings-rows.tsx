import type { ReactNode } from "react";
import { cn } from "./cn";
import { Icon } from "./icon";

export type SettingsCalloutVariant = "danger" | "success" | "warning" | (string & {});

const CALLOUT_LOOKS: Record<string, { frame: string; icon: string }> = {
  danger: {
    frame: "border-destructive/40 bg-destructive/10 text-destructive",
    icon: "fa-triangle-exclamation",
  },
  success: { frame: "border-success/40 bg-success/10 text-success", icon: "fa-circle-check" },
};
const OTHER_LOOK = {
  frame: "border-warning/40 bg-warning/10 text-warning",
  icon: "fa-circle-info",
};

export interface SettingsCalloutProps {
  variant: SettingsCalloutVariant;
  title: ReactNode;
  body?: ReactNode;
}

export function SettingsCallout({ variant, title, body }: SettingsCalloutProps) {
  const look = CALLOUT_LOOKS[variant] ?? OTHER_LOOK;
  return (
    <div
      role={variant === "danger" ? "alert" : "status"}
      className={cn("flex gap-phi-2 rounded-phi-md border p-phi-3 text-sm", look.frame)}
    >
      <Icon icon={look.icon} className="mt-0.5 shrink-0" />
      <div className="flex min-w-0 flex-col gap-0.5">
        <p className="font-semibold">{title}</p>
        {body ? <div className="text-foreground/80">{body}</div> : null}
      </div>
    </div>
  );
}

/** Grey bars standing in for a pane that is not there yet. */
export function SettingsLoading({ label }: { label: string }) {
  return (
    <div role="status" aria-busy="true" className="flex flex-col gap-phi-3 py-phi-2">
      <span className="sr-only">{label}</span>
      {["w-1/3", "w-full", "w-5/6", "w-2/3"].map((width) => (
        <div key={width} className={cn("h-4 animate-pulse rounded bg-muted", width)} />
      ))}
    </div>
  );
}
