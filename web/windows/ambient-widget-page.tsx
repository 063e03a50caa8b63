import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { AuthStore, fetchCurrentUser, useAuthStore } from "../account";
import {
  AmbientSessionStore,
  AudioLevelBars,
  KeyCap,
  ModelSelect,
  setAmbientWidgetBridge,
  Spinner,
  useAmbientConsultation,
  type AmbientConsultation,
} from "../consultation";
import { useListeningClock } from "../dictation";
import { isDesktopShell } from "../shared/platform";
import { SettingsStore, useSettingsStore } from "../shared/settings";
import { Avatar, Button, cn, Icon } from "../shared/ui";
import { TeleconsultationToggle } from "../system-audio";
import {
  AMBIENT_WIDGET_AUTO_START_EVENT,
  AMBIENT_WIDGET_BRIDGE,
  AMBIENT_WIDGET_SETTINGS_EVENT,
  AMBIENT_WIDGET_SIZE,
  consumeAmbientWidgetPending,
  hideAmbientWidget,
  isPhoneAudioSource,
  onAmbientWidgetEvent,
  setPhoneAudioSource,
  showAmbientWidgetMainWindow,
} from "./ambient-widget";

export const WIDGET_TEXTS = {
  title: "Consultation ambiante",
  phoneBadge: "Consultation ambiante depuis le téléphone",
  signedIn: "Connecté · ",
  localSession: "Session locale",
  close: "Fermer",
  model: "Modèle :",
  start: "Démarrer l’écoute ambiante",
  ready: "Prêt",
  startsListening: " démarre l’écoute",
  phoneStop: "Arrêt depuis le téléphone",
  finish: "Terminer",
  or: "ou ",
  generating: "Génération…",
  cancel: "Annuler",
  inserted: "Observation insérée",
  openMain: "Ouvrir dans Orvane",
  errorFallback: "Erreur de génération",
  relaunch: "Relancer",
  retry: "Réessayer",
  abandon: "Abandonner",
} as const;

export { REMOTE_AUDIO_SOURCE_KEY } from "./ambient-widget";
export const PHONE_SESSION_NAME = "Téléphone";
export const AUTO_START_DELAY_MS = 50;
export const SUCCESS_RESET_MS = 8_000;
const LOG = "[orvane] ambient widget";

const T = WIDGET_TEXTS;

/** The phone's consultation listens under its own name, without the computer's sound. */
function startPhoneListening(): void {
  const session = AmbientSessionStore.getState();
  if (session.status !== "listening") session.startListening(PHONE_SESSION_NAME, false);
}

/**
 * The main window sends every setting at each change: only a new teleconsultation value reaches
 * the consultation, whose switch restarts a running capture (new sound-server streams).
 */
export function followTeleconsultation(
  on: boolean,
  c: Pick<AmbientConsultation, "setTeleconsult">,
) {
  const session = AmbientSessionStore.getState();
  const current =
    session.status === "listening"
      ? session.listeningSystemAudio
      : SettingsStore.getState().ambientTeleconsultation;
  if (on !== current) void c.setTeleconsult(on);
}

interface PageSettings {
  shortcut: string;
  movable: boolean;
  blurUnfocused: boolean;
}

const pageSettings = (): PageSettings => {
  const s = SettingsStore.getState();
  return {
    shortcut: s.shortcuts.toggleAmbient,
    movable: s.ambientWidgetMovable,
    blurUnfocused: s.ambientWidgetBlurUnfocused,
  };
};

type Shell = typeof import("../shared/shell-client");
const shell = (): Promise<Shell> => import("../shared/shell-client");

/** A settings event from the main window; anything of the wrong type is left as it was. */
export function applyWidgetSettings(current: PageSettings, payload: unknown): PageSettings {
  if (!payload || typeof payload !== "object") return current;
  const p = payload as Record<string, unknown>;
  return {
    shortcut: typeof p.shortcut === "string" && p.shortcut ? p.shortcut : current.shortcut,
    movable: typeof p.movable === "boolean" ? p.movable : current.movable,
    blurUnfocused: typeof p.blurUnfocused === "boolean" ? p.blurUnfocused : current.blurUnfocused,
  };
}

export function AmbientWidgetPage() {
  const c = useAmbientConsultation();
  const [settings, setSettings] = useState(pageSettings);
  const [phone, setPhone] = useState(isPhoneAudioSource);
  const [focused, setFocused] = useState(false);
  const user = useAuthStore((s) => (s.isAuthenticated ? s.user : null));

  const latest = useRef({ c, phone });
  useLayoutEffect(() => {
    latest.current = { c, phone };
  }, [c, phone]);

  const toggle = useCallback(() => {
    const { c: now, phone: fromPhone } = latest.current;
    if (fromPhone) return;
    if (now.status === "listening") void now.finish();
    else if (now.status !== "generating") void now.start();
  }, []);

  // Mount: the window, the settings, the user, the bridge and the phone's consultation.
  useEffect(() => {
    setAmbientWidgetBridge(AMBIENT_WIDGET_BRIDGE);
    if (isDesktopShell()) {
      void shell().then(async (client) => {
        const window = client.getCurrentWindow();
        await window
          .setFocusable(false)
          .catch((error: unknown) => console.warn(`${LOG} setFocusable KO`, error));
        await window
          .setSize(new client.LogicalSize(AMBIENT_WIDGET_SIZE.width, AMBIENT_WIDGET_SIZE.height))
          .catch((error: unknown) => console.warn(`${LOG} setSize KO`, error));
      });
    }
    void Promise.resolve(SettingsStore.persist.rehydrate())
      .catch(() => undefined)
      .then(() => setSettings(pageSettings()));
    if (AuthStore.getState().isAuthenticated) void fetchCurrentUser();
    if (isPhoneAudioSource()) startPhoneListening();
    return () => setAmbientWidgetBridge(null);
  }, []);

  // Auto-start: the mark left before this page listened, then each event.
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    if (consumeAmbientWidgetPending() === "toggle") timer = setTimeout(toggle, AUTO_START_DELAY_MS);
    const stop = onAmbientWidgetEvent(AMBIENT_WIDGET_AUTO_START_EVENT, () => {
      if (consumeAmbientWidgetPending() === "toggle") toggle();
    });
    return () => {
      clearTimeout(timer);
      stop();
    };
  }, [toggle]);

  useEffect(
    () =>
      onAmbientWidgetEvent(AMBIENT_WIDGET_SETTINGS_EVENT, (payload) => {
        setSettings((current) => applyWidgetSettings(current, payload));
        if (!payload || typeof payload !== "object") return;
        const p = payload as Record<string, unknown>;
        if (typeof p.ambientTeleconsultation === "boolean")
          followTeleconsultation(p.ambientTeleconsultation, latest.current.c);
        if (p.remoteAudioSource === "phone") {
          setPhoneAudioSource(true);
          setPhone(true);
          startPhoneListening();
        } else if ("remoteAudioSource" in p && !p.remoteAudioSource) {
          setPhoneAudioSource(false);
          setPhone(false);
          const session = AmbientSessionStore.getState();
          if (session.status === "listening" && session.modelName === PHONE_SESSION_NAME)
            session.cancelToIdle();
        }
      }),
    [],
  );

  useEffect(() => {
    if (!isDesktopShell()) return;
    let stop: (() => void) | null = null;
    let gone = false;
    void shell()
      .then((client) => client.getCurrentWindow().onFocusChanged((e) => setFocused(e.payload)))
      .then((unlisten) => {
        if (gone) unlisten();
        else stop = unlisten;
      })
      .catch(() => undefined);
    return () => {
      gone = true;
      stop?.();
    };
  }, []);

  // A delivered observation shows for a while; then the widget is ready again.
  useEffect(() => {
    if (c.status !== "success") return;
    const timer = setTimeout(() => {
      AmbientSessionStore.getState().resetToIdle();
      if (SettingsStore.getState().ambientWidgetVisibility === "on_session")
        void hideAmbientWidget();
    }, SUCCESS_RESET_MS);
    return () => clearTimeout(timer);
  }, [c.status]);

  const close = async () => {
    if (c.status === "listening" || c.status === "generating") await c.cancel();
    await hideAmbientWidget();
  };

  const openMain = async () => {
    await showAmbientWidgetMainWindow();
    if (SettingsStore.getState().ambientWidgetVisibility === "on_session")
      await hideAmbientWidget();
    else AmbientSessionStore.getState().resetToIdle();
  };

  const drag = (event: React.MouseEvent) => {
    if (!settings.movable || event.button !== 0 || !isDesktopShell()) return;
    if ((event.target as HTMLElement).closest("button")) return;
    void shell()
      .then((client) => client.getCurrentWindow().startDragging())
      .catch((error: unknown) => console.warn(`${LOG} startDragging KO`, error));
  };

  const translucent = settings.blurUnfocused && !focused;
  const name = user
    ? [user.firstName, user.lastName].filter(Boolean).join(" ") || user.email || ""
    : "";

  return (
    <div className="h-screen w-screen p-1">
      <div
        data-testid="ambient-widget"
        data-translucent={translucent}
        className={cn(
          "flex h-full flex-col overflow-hidden rounded-2xl border border-border shadow-lg",
          translucent ? "bg-card/70 backdrop-blur-xl" : "bg-card/95 backdrop-blur-sm",
        )}
      >
        <header
          onMouseDown={drag}
          className={cn(
            "flex items-start gap-2 border-b border-border px-3 py-2",
            settings.movable && "cursor-grab",
          )}
        >
          <span className="flex h-7 w-7 items-center justify-center rounded-full bg-primary/10 text-primary">
            <Icon icon="fa-duotone fa-solid fa-stethoscope" />
          </span>
          <div className="min-w-0 flex-1">
            <p className="text-xs font-semibold">{T.title}</p>
            {phone ? <p className="text-[10px] text-primary">{T.phoneBadge}</p> : null}
            {user && name ? (
              <p className="flex items-center gap-1 truncate text-[10px] text-muted-foreground">
                <span className="h-1.5 w-1.5 rounded-full bg-green-500" />
                <Avatar
                  className="h-4 w-4"
                  src={user.avatar}
                  firstName={user.firstName}
                  lastName={user.lastName}
                  email={user.email}
                />
                <span className="truncate">{`${T.signedIn}${name}`}</span>
              </p>
            ) : (
              <p className="text-[10px] text-muted-foreground">{T.localSession}</p>
            )}
          </div>
          <Button
            variant="ghost"
            size="icon"
            className="h-6 w-6"
            aria-label={T.close}
            title={T.close}
            onClick={() => void close()}
          >
            <Icon icon="fa-duotone fa-solid fa-xmark" />
          </Button>
        </header>
        <div className="flex min-h-0 flex-1 flex-col items-center justify-center gap-2 px-3 py-2 text-center">
          <WidgetBody
            c={c}
            phone={phone}
            shortcut={settings.shortcut}
            onToggle={toggle}
            onOpenMain={() => void openMain()}
          />
        </div>
      </div>
    </div>
  );
}

interface BodyProps {
  c: AmbientConsultation;
  phone: boolean;
  shortcut: string;
  onToggle: () => void;
  onOpenMain: () => void;
}

function WidgetBody({ c, phone, shortcut, onToggle, onOpenMain }: BodyProps) {
  const teleconsult = useSettingsStore((s) => s.ambientTeleconsultation);
  switch (c.status) {
    case "listening":
      return <Listening c={c} phone={phone} shortcut={shortcut} />;
    case "generating":
      return (
        <>
          <Spinner />
          <p className="text-sm font-medium">{T.generating}</p>
          <p className="text-xs text-muted-foreground">{c.modelName}</p>
          <Button size="sm" variant="outline" onClick={() => void c.cancel()}>
            {T.cancel}
          </Button>
        </>
      );
    case "success":
      return (
        <>
          <Icon icon="fa-duotone fa-solid fa-circle-check" className="text-2xl text-primary" />
          <p className="text-sm font-medium">{T.inserted}</p>
          <Button size="sm" onClick={onOpenMain}>
            {T.openMain}
          </Button>
        </>
      );
    case "error":
      return (
        <>
          <p className="text-xs text-destructive" role="alert">
            {c.errorMessage || T.errorFallback}
          </p>
          <div className="flex gap-2">
            <Button size="sm" onClick={() => void c.retry()}>
              {c.canRetryFromCache ? T.relaunch : T.retry}
            </Button>
            <Button size="sm" variant="outline" onClick={() => void c.cancel()}>
              {T.abandon}
            </Button>
          </div>
        </>
      );
    default:
      return (
        <>
          <ModelSelect
            options={c.modelOptions}
            value={c.selectedModelId}
            onChange={c.setSelectedModelId}
            label={T.model}
            className="w-full"
          />
          <TeleconsultationToggle
            checked={teleconsult}
            onChange={(on) => void c.setTeleconsult(on)}
          />
          <Button
            aria-label={T.start}
            title={T.start}
            disabled={phone}
            className="h-12 w-12 rounded-full"
            onClick={onToggle}
          >
            <Icon icon="fa-duotone fa-solid fa-stethoscope" className="text-xl" />
          </Button>
          <p className="text-xs font-medium">{T.ready}</p>
          <p className="text-[10px] text-muted-foreground">
            <KeyCap>{shortcut}</KeyCap>
            {T.startsListening}
          </p>
        </>
      );
  }
}

function Listening({
  c,
  phone,
  shortcut,
}: {
  c: AmbientConsultation;
  phone: boolean;
  shortcut: string;
}) {
  const clock = useListeningClock(c.listeningStartedAt);
  return (
    <>
      <AudioLevelBars live dual={c.listeningSystemAudio} barCount={40} className="h-8" />
      <p className="font-mono text-lg tabular-nums" data-testid="ambient-widget-clock">
        {clock}
      </p>
      <p className="text-xs text-muted-foreground">{c.modelName}</p>
      {phone ? null : (
        <TeleconsultationToggle
          checked={c.listeningSystemAudio}
          onChange={(on) => void c.setTeleconsult(on)}
        />
      )}
      {phone ? (
        <p className="text-xs text-muted-foreground">{T.phoneStop}</p>
      ) : (
        <div className="flex items-center gap-2">
          <Button size="sm" data-testid="ambient-widget-finish" onClick={() => void c.finish()}>
            {T.finish}
          </Button>
          <span className="text-[10px] text-muted-foreground">
            {T.or}
            <KeyCap>{shortcut}</KeyCap>
          </span>
        </div>
      )}
    </>
  );
}
