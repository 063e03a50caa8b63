import { Button, cn } from "../../shared/ui";
import { PAGE_TEXTS } from "./texts";

export interface DiffConfirmBarProps {
  onConfirm: () => void;
  onCancel: () => void;
  instruction?: string;
  compact?: boolean;
}

/** Accepts or rejects the proposed edits shown in the editor. */
export function DiffConfirmBar({ onConfirm, onCancel, instruction, compact }: DiffConfirmBarProps) {
  return (
    <div
      role="toolbar"
      aria-label={PAGE_TEXTS.diffBarLabel}
      className={cn(
        "z-10 flex items-center gap-phi-2 bg-card",
        compact
          ? "w-full flex-col border-t border-border p-phi-3"
          : "absolute bottom-phi-5 left-1/2 -translate-x-1/2 rounded-full border border-border px-phi-3 py-phi-2 shadow-lg",
      )}
    >
      {compact && instruction ? (
        <p className="w-full truncate text-sm text-muted-foreground">« {instruction} »</p>
      ) : null}
      <div className="flex gap-phi-2">
        <Button variant="outline" size="sm" onClick={onCancel}>
          {PAGE_TEXTS.diffCancel}
        </Button>
        <Button size="sm" onClick={onConfirm}>
          {PAGE_TEXTS.diffConfirm}
        </Button>
      </div>
    </div>
  );
}
