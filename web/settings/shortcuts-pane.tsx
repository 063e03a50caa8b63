import {
  GLOBAL_SHORTCUT_ACTIONS,
  isReservedCombo,
  SHORTCUT_ACTIONS,
  useSettingsStore,
  type ShortcutAction,
} from "../shared/settings";
import { useShortcutFailureStore, type GlobalShortcutAction } from "../dictation";
import { Button, Icon } from "../shared/ui";
import { ShortcutRecorder } from "./shortcut-recorder";

export const SHORTCUT_TEXTS = {
  intro:
    "Quatre raccourcis globaux, actifs même hors d’Orvane. Cliquez une combinaison pour la modifier.",
  reset: "Réinitialiser",
  inactive: (text: string) => `Raccourci non actif : ${text}`,
  reserved:
    "Cette combinaison est réservée par le bureau (changement de source de saisie) : le raccourci global risque de ne jamais se déclencher. Choisissez une autre combinaison.",
  reservedTitle: "Combinaisons réservées (bureaux Linux)",
  reservedText: "Non modifiables. Affichées pour éviter une collision au clavier.",
} as const;

export const GLOBAL_SHORTCUT_ROWS: Readonly<
  Record<GlobalShortcutAction, { title: string; hint: string }>
> = {
  pushToTalk: {
    title: "Push-to-talk (maintenir)",
    hint: "Dicter tant que la touche est enfoncée.",
  },
  toggleDictation: {
    title: "Dictée continue (bascule)",
    hint: "Démarrer ou arrêter sans maintenir.",
  },
  switchMode: {
    title: "Bascule Dictée / Assistant",
    hint: "Changer de mode sans ouvrir Orvane.",
  },
  toggleAmbient: {
    title: "Consultation ambiante (bascule)",
    hint: "Démarrer ou arrêter l’écoute en salle.",
  },
};

export const RESERVED_SYSTEM_COMBOS = [
  {
    title: "Source de saisie",
    combo: "Super+Espace",
    hint: "Réservé par GNOME et IBus — ne pas l’utiliser pour le PTT.",
  },
  {
    title: "Bureaux virtuels",
    combo: "Ctrl+Alt+Flèches",
    hint: "Change de bureau. Orvane n’écoute pas cette combinaison.",
  },
  {
    title: "Capture d’écran",
    combo: "Impr. écran",
    hint: "Raccourci système. Non reconfigurable ici.",
  },
] as const;

const isGlobal = (action: ShortcutAction): action is GlobalShortcutAction =>
  (GLOBAL_SHORTCUT_ACTIONS as readonly string[]).includes(action);

export interface ShortcutSettingRowProps {
  action: ShortcutAction;
  label: string;
  hideLabel?: boolean;
}

/** One action's combination with the warnings of its registration. */
export function ShortcutSettingRow({ action, label, hideLabel = false }: ShortcutSettingRowProps) {
  const shortcuts = useSettingsStore((s) => s.shortcuts);
  const setShortcut = useSettingsStore((s) => s.setShortcut);
  const failure = useShortcutFailureStore((s) =>
    isGlobal(action) ? s.failures[action] : undefined,
  );
  const combo = shortcuts[action];
  const used = SHORTCUT_ACTIONS.filter((other) => other !== action).map(
    (other) => shortcuts[other],
  );
  const reserved = isGlobal(action) && isReservedCombo(combo);
  return (
    // Wraps rather than scrolling sideways when the label and the combination do not fit.
    <div className="flex flex-wrap items-center justify-between gap-x-phi-3 gap-y-phi-1">
      <div className="flex min-w-0 items-center gap-phi-2">
        {hideLabel ? null : <span className="text-sm font-medium">{label}</span>}
        {failure !== undefined ? (
          <span
            role="img"
            title={SHORTCUT_TEXTS.inactive(failure)}
            aria-label={SHORTCUT_TEXTS.inactive(failure)}
          >
            <Icon icon="fa-circle-exclamation" className="text-destructive" />
          </span>
        ) : null}
        {reserved ? (
          <span role="img" title={SHORTCUT_TEXTS.reserved} aria-label={SHORTCUT_TEXTS.reserved}>
            <Icon icon="fa-triangle-exclamation" className="text-amber-500" />
          </span>
        ) : null}
      </div>
      <ShortcutRecorder
        value={combo}
        used={used}
        aria-label={label}
        onChange={(next) => setShortcut(action, next)}
      />
    </div>
  );
}

export function ShortcutsPane() {
  const resetShortcuts = useSettingsStore((s) => s.resetShortcuts);
  return (
    <div className="flex flex-col gap-phi-4">
      <div className="flex items-start justify-between gap-phi-3">
        <p className="text-sm text-muted-foreground">{SHORTCUT_TEXTS.intro}</p>
        <Button variant="outline" size="sm" onClick={() => resetShortcuts(GLOBAL_SHORTCUT_ACTIONS)}>
          {SHORTCUT_TEXTS.reset}
        </Button>
      </div>
      <ul className="flex flex-col gap-phi-3">
        {GLOBAL_SHORTCUT_ACTIONS.map((action) => (
          <li key={action} className="flex flex-col gap-phi-1">
            <p className="text-sm font-medium">{GLOBAL_SHORTCUT_ROWS[action].title}</p>
            <p className="text-xs text-muted-foreground">{GLOBAL_SHORTCUT_ROWS[action].hint}</p>
            <ShortcutSettingRow
              action={action}
              label={GLOBAL_SHORTCUT_ROWS[action].title}
              hideLabel
            />
          </li>
        ))}
      </ul>
      <section className="flex flex-col gap-phi-2 rounded-phi-md border border-border p-phi-3">
        <h3 className="text-sm font-semibold">{SHORTCUT_TEXTS.reservedTitle}</h3>
        <p className="text-xs text-muted-foreground">{SHORTCUT_TEXTS.reservedText}</p>
        <ul className="flex flex-col gap-phi-2">
          {RESERVED_SYSTEM_COMBOS.map((item) => (
            <li key={item.title} className="flex items-center justify-between gap-phi-3">
              <div className="flex flex-col">
                <span className="text-sm">{item.title}</span>
                <span className="text-xs text-muted-foreground">{item.hint}</span>
              </div>
              <kbd className="rounded border border-border bg-muted px-2 py-0.5 font-mono text-xs">
                {item.combo}
              </kbd>
            </li>
          ))}
        </ul>
      </section>
    </div>
  );
}
