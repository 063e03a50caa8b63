import {
  useSettingsStore,
  type AmbientWidgetVisibility,
  type OverlayPosition,
} from "../shared/settings";
import { cn, SettingToggleRow } from "../shared/ui";
import { applyAmbientWidgetPosition, hideAmbientWidget, showAmbientWidget } from "./ambient-widget";
import { PositionGrid } from "./overlay-pane";
import { OVERLAY_POSITION_LABELS } from "./overlay-texts";

export const WIDGET_SECTION_TEXTS = {
  title: "Widget consultation ambiante",
  intro:
    "Petite fenêtre always-on-top pour piloter l’écoute pendant une consultation (distincte de la carte de dictée).",
  display: "Affichage",
  always: "Toujours visible",
  alwaysHint: "Le widget reste always-on-top, y compris en changeant de bureau virtuel.",
  onSession: "Pendant l’écoute",
  onSessionHint: "N’apparaît qu’au démarrage d’une consultation ambiante (raccourci ou bouton).",
  position: "Position de base",
  positionHint:
    "Emplacement d’ancrage du widget. Réappliquée à l’ouverture et si le déplacement est désactivé.",
  movable: "Déplaçable",
  movableHint: "Glisser l’en-tête pour déplacer le widget. Sinon position fixe.",
  blur: "Fond flouté hors focus",
  blurHint: "Transparent + blur quand le widget n’a pas le focus. Sinon fond opaque.",
  teleconsult: "Téléconsultation",
  teleconsultHint:
    "Capte aussi le son de l’ordinateur (patient en visio), y compris avec un casque.",
} as const;

const T = WIDGET_SECTION_TEXTS;

const showAt = (position: OverlayPosition) =>
  showAmbientWidget({ position, forcePosition: true }).catch((error: unknown) =>
    console.warn("[orvane] ambient widget show KO", error),
  );

/** The widget's settings, for the settings' widget pane. */
export function AmbientWidgetSection() {
  const s = useSettingsStore();
  const chooseVisibility = (visibility: AmbientWidgetVisibility) => {
    s.setAmbientWidgetVisibility(visibility);
    if (visibility === "always") void showAt(s.ambientWidgetPosition);
    else void hideAmbientWidget();
  };
  const choosePosition = (position: OverlayPosition) => {
    s.setAmbientWidgetPosition(position);
    if (s.ambientWidgetVisibility === "always") void showAt(position);
    else void applyAmbientWidgetPosition(position);
  };
  const choices: [AmbientWidgetVisibility, string, string][] = [
    ["always", T.always, T.alwaysHint],
    ["on_session", T.onSession, T.onSessionHint],
  ];
  return (
    <section className="flex flex-col gap-6">
      <div>
        <h3 className="text-sm font-semibold">{T.title}</h3>
        <p className="text-sm text-muted-foreground">{T.intro}</p>
      </div>
      <div role="radiogroup" aria-label={T.display} className="flex flex-col gap-2">
        <h4 className="text-sm font-medium">{T.display}</h4>
        {choices.map(([value, label, hint]) => (
          <button
            key={value}
            type="button"
            role="radio"
            aria-checked={s.ambientWidgetVisibility === value}
            onClick={() => chooseVisibility(value)}
            className={cn(
              "rounded-lg border p-3 text-left",
              s.ambientWidgetVisibility === value ? "border-primary bg-primary/5" : "border-border",
            )}
          >
            <span className="block text-sm font-medium">{label}</span>
            <span className="block text-xs text-muted-foreground">{hint}</span>
          </button>
        ))}
      </div>
      <div className="flex flex-col gap-2">
        <h4 className="text-sm font-medium">{T.position}</h4>
        <p className="text-xs text-muted-foreground">{T.positionHint}</p>
        <PositionGrid value={s.ambientWidgetPosition} onChoose={choosePosition} />
        <p className="text-xs text-muted-foreground">
          {OVERLAY_POSITION_LABELS[s.ambientWidgetPosition]}
        </p>
      </div>
      <SettingToggleRow
        label={T.movable}
        hint={T.movableHint}
        checked={s.ambientWidgetMovable}
        onCheckedChange={s.setAmbientWidgetMovable}
      />
      <SettingToggleRow
        label={T.blur}
        hint={T.blurHint}
        checked={s.ambientWidgetBlurUnfocused}
        onCheckedChange={s.setAmbientWidgetBlurUnfocused}
      />
      <SettingToggleRow
        label={T.teleconsult}
        hint={T.teleconsultHint}
        checked={s.ambientTeleconsultation}
        onCheckedChange={s.setAmbientTeleconsultation}
      />
    </section>
  );
}
