import type { ReactNode } from "react";
import { cn } from "./cn";

const LOOKS = {
  pills: {
    strip: "flex gap-1",
    tab: "rounded-phi-md px-phi-3 py-1 text-sm",
    selected: "bg-secondary font-semibold",
    other: "text-muted-foreground",
  },
  underline: {
    strip: "flex gap-phi-2 border-b border-border",
    tab: "-mb-px border-b-2 px-phi-3 py-phi-2 text-sm",
    selected: "border-primary font-medium",
    other: "border-transparent text-muted-foreground",
  },
} as const;

export interface TabStripProps<T extends string> {
  tabs: readonly { id: T; label: ReactNode }[];
  selected: T;
  onSelect: (id: T) => void;
  /** The strip's accessible name, when no surrounding landmark gives one. */
  label?: string;
  look?: keyof typeof LOOKS;
}

/** A page's row of tabs; the page shows the selected tab's panel itself. */
export function TabStrip<T extends string>({
  tabs,
  selected,
  onSelect,
  label,
  look = "pills",
}: TabStripProps<T>) {
  const classes = LOOKS[look];
  return (
    <div role="tablist" aria-label={label} className={classes.strip}>
      {tabs.map(({ id, label: text }) => (
        <button
          key={id}
          type="button"
          role="tab"
          aria-selected={selected === id}
          onClick={() => onSelect(id)}
          className={cn(classes.tab, selected === id ? classes.selected : classes.other)}
        >
          {text}
        </button>
      ))}
    </div>
  );
}
