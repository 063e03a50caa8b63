import { cn, Icon } from "../../shared/ui";

export interface PaneCalloutProps {
  variant: string;
  title: string;
  body: string;
}

const LOOKS: Record<string, { frame: string; icon: string }> = {
  danger: {
    frame: "border-destructive/40 bg-destructive/10 text-destructive",
    icon: "fa-duotone fa-solid fa-triangle-exclamation",
  },
  success: {
    frame: "border-success/40 bg-success/10 text-success",
    icon: "fa-duotone fa-solid fa-circle-check",
  },
};
const WARNING_LOOK = {
  frame: "border-warning/40 bg-warning/10 text-warning",
  icon: "fa-duotone fa-solid fa-circle-info",
};

/**
 * A framed message of the update and feedback panes; same props as the settings' shared
 * callout, which takes its place once both live in one tree.
 */
export function PaneCallout({ variant, title, body }: PaneCalloutProps) {
  const look = LOOKS[variant] ?? WARNING_LOOK;
  return (
    <div
      role={variant === "danger" ? "alert" : "status"}
      className={cn("flex gap-phi-3 rounded-phi-md border p-phi-3 text-sm", look.frame)}
    >
      <Icon icon={look.icon} className="mt-0.5" />
      <div className="min-w-0">
        <p className="font-semibold">{title}</p>
        <p className="text-foreground/80">{body}</p>
      </div>
    </div>
  );
}
