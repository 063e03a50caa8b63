import { Switch } from "../shared/ui";

export interface TeleconsultationToggleProps {
  checked: boolean;
  onChange: (checked: boolean) => void;
}

/** The widget's switch that adds the computer's sound (the remote patient) to the listening. */
export function TeleconsultationToggle({ checked, onChange }: TeleconsultationToggleProps) {
  return (
    <label
      className="flex w-full items-center justify-between gap-2"
      title="Capte aussi le son de l’ordinateur (patient en visio), y compris avec un casque."
    >
      <span className="text-[11px] font-medium text-muted-foreground">Téléconsultation</span>
      <Switch
        checked={checked}
        onCheckedChange={onChange}
        data-testid="ambient-widget-teleconsult"
        aria-label="Téléconsultation"
      />
    </label>
  );
}
