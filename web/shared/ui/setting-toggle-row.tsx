import { useId, type ReactNode } from "react";
import { Switch } from "./form";

export interface SettingToggleRowProps {
  /** The switch's id; one is made when none is given. */
  id?: string;
  label: ReactNode;
  hint?: ReactNode;
  checked: boolean;
  onCheckedChange: (checked: boolean) => void;
}

/** A label with its hint on the left and a switch on the right; the settings panes of every feature use it. */
export function SettingToggleRow({
  id,
  label,
  hint,
  checked,
  onCheckedChange,
}: SettingToggleRowProps) {
  const madeId = useId();
  const switchId = id ?? madeId;
  return (
    <div className="flex items-center justify-between gap-phi-4 py-phi-2">
      <div className="flex min-w-0 flex-col gap-0.5">
        <label htmlFor={switchId} className="text-sm font-medium">
          {label}
        </label>
        {hint ? <p className="text-xs text-muted-foreground">{hint}</p> : null}
      </div>
      <Switch id={switchId} checked={checked} onCheckedChange={onCheckedChange} />
    </div>
  );
}
