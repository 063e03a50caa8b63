import { DeepTextConfirmModeChoice, DeepTextDiagnosticsPanel } from "../delivery";
import { isDesktopShell } from "../shared/platform";
import { useSettingsStore, type OverlayPosition } from "../shared/settings";
import { cn, SettingToggleRow } from "../shared/ui";
import { applyPosition } from "./overlay-controller";
import { OVERLAY_POSITION_LABELS } from "./overlay-texts";

export const OVERLAY_PANE_TEXTS = {
  positionTitle: "Position de la carte de dictée",
  positionText: "Emplacement de la petite carte affichée à l'écran pendant la dictée.",
  alwaysVisible: "Afficher la carte en permanence",
  alwaysVisibleHint: "Sinon, la carte n’apparaît que pendant la dictée.",
  adaptToDock: "S’adapter à la barre des tâches",
  adaptToDockHint:
    "Positionne la carte au-dessus de la barre des tâches (ou au ras de l’écran si elle est masquée).",
  voiceEditTitle: "Modification vocale (mode assistant)",
  voiceEditText:
    "En mode assistant, hors d’Orvane : dictez un texte neuf pour l’insérer au curseur, ou une consigne pour modifier le texte déjà présent.",
  note: "L’overlay reste always-on-top pendant la dictée, y compris au-dessus de Word ou du DPI. Pour le widget de consultation ambiante, ouvrez Widget ambiante — les deux fenêtres ne partagent pas la même ancre.",
} as const;

/** Three rows of three in reading order, the centre cell empty. */
const GRID: (OverlayPosition | null)[] = [
  "top-left",
  "top-center",
  "top-right",
  "center-left",
  null,
  "center-right",
  "bottom-left",
  "bottom-center",
  "bottom-right",
];

/** The nine anchors of a floating window, in reading order. */
export function PositionGrid({
  value,
  onChoose,
}: {
  value: OverlayPosition;
  onChoose: (position: OverlayPosition) => void;
}) {
  return (
    <div className="grid w-40 grid-cols-3 gap-1 rounded-lg border border-border p-1">
      {GRID.map((cell, i) =>
        cell === null ? (
          <span key={i} />
        ) : (
          <button
            key={cell}
            type="button"
            title={OVERLAY_POSITION_LABELS[cell]}
            aria-label={OVERLAY_POSITION_LABELS[cell]}
            aria-pressed={cell === value}
            onClick={() => onChoose(cell)}
            className={cn(
              "h-8 rounded-md border border-border",
              cell === value ? "bg-primary" : "bg-muted hover:bg-accent",
            )}
          />
        ),
      )}
    </div>
  );
}

export function OverlayPositionSection() {
  const position = useSettingsStore((s) => s.overlayPosition);
  const adaptToDock = useSettingsStore((s) => s.overlayAdaptToDock);
  const setPosition = useSettingsStore((s) => s.setOverlayPosition);
  const choose = (next: OverlayPosition) => {
    setPosition(next);
    void applyPosition(next, adaptToDock);
  };
  return (
    <section className="flex flex-col gap-2">
      <h3 className="text-sm font-semibold">{OVERLAY_PANE_TEXTS.positionTitle}</h3>
      <p className="text-sm text-muted-foreground">{OVERLAY_PANE_TEXTS.positionText}</p>
      <PositionGrid value={position} onChoose={choose} />
      <p className="text-xs text-muted-foreground">{OVERLAY_POSITION_LABELS[position]}</p>
    </section>
  );
}

/** The overlay's settings: where the card sits and when it shows. */
export function OverlayPane() {
  const alwaysVisible = useSettingsStore((s) => s.overlayAlwaysVisible);
  const adaptToDock = useSettingsStore((s) => s.overlayAdaptToDock);
  const setAlwaysVisible = useSettingsStore((s) => s.setOverlayAlwaysVisible);
  const setAdaptToDock = useSettingsStore((s) => s.setOverlayAdaptToDock);
  return (
    <div className="flex flex-col gap-6">
      <OverlayPositionSection />
      <SettingToggleRow
        label={OVERLAY_PANE_TEXTS.alwaysVisible}
        hint={OVERLAY_PANE_TEXTS.alwaysVisibleHint}
        checked={alwaysVisible}
        onCheckedChange={setAlwaysVisible}
      />
      {/* The work area's bands are known wherever the desktop shell answers for them. */}
      {isDesktopShell() && (
        <SettingToggleRow
          label={OVERLAY_PANE_TEXTS.adaptToDock}
          hint={OVERLAY_PANE_TEXTS.adaptToDockHint}
          checked={adaptToDock}
          onCheckedChange={setAdaptToDock}
        />
      )}
      <p className="text-xs text-muted-foreground">{OVERLAY_PANE_TEXTS.note}</p>
      <section className="flex flex-col gap-2">
        <h3 className="text-sm font-semibold">{OVERLAY_PANE_TEXTS.voiceEditTitle}</h3>
        <p className="text-sm text-muted-foreground">{OVERLAY_PANE_TEXTS.voiceEditText}</p>
        <DeepTextConfirmModeChoice />
        <DeepTextDiagnosticsPanel />
      </section>
    </div>
  );
}
