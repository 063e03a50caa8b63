import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { choosesMicrophone, useMicrophones } from "../audio";
import {
  AmbientHomePanel,
  KeyCap,
  useAmbientConsultation,
  type AmbientConsultation,
} from "../consultation";
import {
  AssistantSessionStore,
  DICTATION_MODE_META,
  DictationModeSwitch,
  DictationStore,
  HOME_PANEL_TEXTS,
  HomeWorkspaceTabs,
  MicOrb,
  ModePreview,
  PANEL_TEXTS,
  recentListOfMode,
  RECENT_LISTS,
  useDictationStore,
  useInAppControlsDisabled,
  useOrbFloat,
  useOrbState,
  useStartSession,
  type OrbState,
  type WorkspaceTab,
} from "../dictation";
import { useDictationCommands } from "../shared/layout-commands";
import {
  isDesktopShell,
  isMobileWeb,
  REDUCED_MOTION_QUERY,
  useMediaQuery,
} from "../shared/platform";
import { useSettingsStore, type DictationMode } from "../shared/settings";
import { cn, Icon } from "../shared/ui";
import { useSpeechMikeStore } from "../speechmike";
import { MobileHomeWorkspace } from "./mobile-home-workspace";
import { modeCardStyles, useModeCardCollapse } from "./mode-card-collapse";
import { renderRecent, renderRecentOnPhone } from "./recent-list";
import { HOME_TEXTS, MODE_EXAMPLES, SPEECHMIKE_WARNINGS, stageLabels } from "./texts";

// A consultation in any of these states is what the page shows.
const CONSULTATION_SHOWN = new Set(["listening", "generating", "success", "error"]);

/** "/": where a dictation or a consultation is started inside the application. */
export function HomePage() {
  const phone = isMobileWeb();
  const commands = useDictationCommands();
  const mode = useSettingsStore((s) => s.mode);
  const shortcuts = useSettingsStore((s) => s.shortcuts);
  const status = useDictationStore((s) => s.status);
  const partial = useDictationStore((s) => s.partialTranscript);
  const { orbState, level } = useOrbState();
  const inAppDisabled = useInAppControlsDisabled();
  const startSession = useStartSession();
  const ambient = useAmbientConsultation();
  const [tab, setTab] = useState<WorkspaceTab>("dictation");
  // In a browser the list brings the microphone permission up before the first dictation. The
  // desktop shell grants it and records natively: there the list only serves the capture's
  // lookup of a chosen microphone by its label, which the engine gives once the page has asked
  // for a microphone. Otherwise it would open the microphone for an instant and load the
  // engine's capture for nothing.
  const chosenMicrophone = useSettingsStore((s) => choosesMicrophone(s.audioInputDeviceId));
  useMicrophones(!isDesktopShell() || chosenMicrophone);

  const assistant = mode === "assistant";
  const running = status === "recording" || status === "processing";
  const runningNow = useRef(running);
  useEffect(() => {
    runningNow.current = running;
  }, [running]);

  const [seenStatus, setSeenStatus] = useState<string | null>(null);
  if (seenStatus !== ambient.status) {
    setSeenStatus(ambient.status);
    if (CONSULTATION_SHOWN.has(ambient.status)) setTab("consultation");
  }

  // What the dictation tab shows on return belongs to no dictation any more.
  useEffect(() => {
    if (tab !== "dictation" || runningNow.current) return;
    AssistantSessionStore.getState().endSession();
    DictationStore.getState().clearTranscript();
  }, [tab, phone]);

  const startDictation = useCallback(() => {
    if (inAppDisabled) return;
    AssistantSessionStore.getState().endSession();
    void startSession(assistant ? "assistant" : "dictation");
  }, [inAppDisabled, assistant, startSession]);
  const startConsultation = useCallback(async () => {
    await startSession("consultation");
  }, [startSession]);
  const consultation: AmbientConsultation = { ...ambient, start: startConsultation };
  const switchMode = () => commands.switchMode?.("ui");

  if (phone)
    return (
      <MobileHomeWorkspace
        mode={mode}
        onSwitchMode={switchMode}
        modeLocked={orbState !== "idle"}
        tab={tab}
        onTabChange={setTab}
        onStartDictation={startDictation}
        inAppDisabled={inAppDisabled}
        consultation={consultation}
        renderRecent={renderRecentOnPhone}
      />
    );

  return (
    <div className="flex h-full flex-col gap-phi-3 p-phi-3">
      <HomeWorkspaceTabs active={tab} onChange={setTab} />
      {tab === "consultation" ? (
        <section
          role="tabpanel"
          id="workspace-panel-consultation"
          aria-labelledby="workspace-tab-consultation"
          className="min-h-0 flex-1 overflow-y-auto"
        >
          <AmbientHomePanel
            consultation={consultation}
            recent={renderRecent(RECENT_LISTS.ambient_transcription)}
            onDictateInstruction={orbState === "idle" ? startDictation : () => commands.stop?.()}
            dictating={orbState !== "idle"}
          />
        </section>
      ) : (
        <DictationWorkspace
          mode={mode}
          orbState={orbState}
          level={level}
          partial={partial}
          pushToTalk={shortcuts.pushToTalk}
          switchModeHint={shortcuts.switchMode}
          inAppDisabled={inAppDisabled}
          onSwitchMode={switchMode}
          onOrb={orbState === "idle" ? startDictation : () => commands.stop?.()}
        />
      )}
    </div>
  );
}

interface DictationWorkspaceProps {
  mode: DictationMode;
  orbState: OrbState;
  level: number;
  partial: string;
  pushToTalk: string;
  switchModeHint: string;
  inAppDisabled: boolean;
  onSwitchMode: () => void;
  onOrb: () => void;
}

function DictationWorkspace(props: DictationWorkspaceProps) {
  const { mode, orbState } = props;
  const assistant = mode === "assistant";
  const live = orbState !== "idle";
  const reducedMotion = useMediaQuery(REDUCED_MOTION_QUERY);
  const [area, setArea] = useState<HTMLDivElement | null>(null);
  const folded = useModeCardCollapse(area, !live, reducedMotion);
  const styles = modeCardStyles(folded);
  const { orbRef, homeSlotRef, liveSlotRef, reposition } = useOrbFloat(live);
  const example = MODE_EXAMPLES[mode];

  useLayoutEffect(() => reposition(), [folded, reposition]);
  useEffect(() => {
    if (!area) return;
    area.addEventListener("scroll", reposition, { passive: true });
    return () => area.removeEventListener("scroll", reposition);
  }, [area, reposition]);

  const orbLabel = props.inAppDisabled
    ? HOME_PANEL_TEXTS.inAppUnavailable
    : live
      ? PANEL_TEXTS.stopDictation
      : PANEL_TEXTS.startDictation;

  return (
    <section
      role="tabpanel"
      id="workspace-panel-dictation"
      aria-labelledby="workspace-tab-dictation"
      className="relative min-h-0 flex-1"
    >
      <div ref={setArea} className="h-full overflow-y-auto" data-testid="home-scroll">
        <div
          className="mx-auto flex max-w-xl flex-col items-center rounded-phi-lg border border-border p-phi-3 text-center"
          style={styles.card}
          data-testid="mode-card"
        >
          <DictationModeSwitch
            mode={mode}
            onSwitch={props.onSwitchMode}
            shortcutHint={props.switchModeHint}
            locked={live}
          />
          <ModePreview {...example} style={styles.example} />
          <div ref={homeSlotRef} className="orb-slot" aria-hidden />
          <div style={styles.label} data-testid="mode-label">
            <p className="text-sm font-medium">{HOME_PANEL_TEXTS.readyToDictate}</p>
            <p className="text-xs text-muted-foreground">
              {HOME_TEXTS.clickOrHold} <KeyCap>{props.pushToTalk}</KeyCap>
            </p>
          </div>
        </div>
        <StatusRow pushToTalk={props.pushToTalk} />
        {renderRecent(recentListOfMode(assistant))}
      </div>
      {live ? (
        <StageScreen
          mode={mode}
          orbState={orbState}
          partial={props.partial}
          slotRef={liveSlotRef}
        />
      ) : null}
      <div ref={orbRef} className="absolute z-30">
        <MicOrb
          state={orbState}
          level={props.level}
          size="md"
          tone={assistant ? "assistant" : "default"}
          disabled={props.inAppDisabled}
          ariaLabel={orbLabel}
          onClick={props.onOrb}
        />
      </div>
    </section>
  );
}

function StatusRow({ pushToTalk }: { pushToTalk: string }) {
  const speechMike = useSpeechMikeStore();
  const warning = SPEECHMIKE_WARNINGS[speechMike.status];
  const model = speechMike.model || HOME_TEXTS.speechMikeDetected;
  return (
    <div className="flex flex-wrap items-center justify-center gap-phi-2 py-phi-2 text-xs text-muted-foreground">
      {speechMike.status === "connected" ? (
        <span
          className="rounded-full bg-secondary px-2 py-0.5"
          title={HOME_TEXTS.speechMikeTooltip(model)}
        >
          {model}
        </span>
      ) : warning ? (
        <span
          className="rounded-full bg-amber-100 px-2 py-0.5 text-amber-900"
          title={speechMike.message ?? undefined}
        >
          {warning}
        </span>
      ) : null}
      <span>{HOME_TEXTS.holdToDictate(pushToTalk)}</span>
    </div>
  );
}

function StageScreen({
  mode,
  orbState,
  partial,
  slotRef,
}: {
  mode: DictationMode;
  orbState: OrbState;
  partial: string;
  slotRef: React.RefObject<HTMLDivElement | null>;
}) {
  const assistant = mode === "assistant";
  const meta = DICTATION_MODE_META[mode];
  const { label, hint } = stageLabels(orbState, assistant);
  const placeholder = assistant
    ? HOME_TEXTS.stagePlaceholderAssistant
    : HOME_TEXTS.stagePlaceholder;
  return (
    <div
      className="stage-screen absolute inset-0 z-20 flex flex-col gap-phi-3 bg-background p-phi-3"
      data-testid="stage-screen"
    >
      <header className="flex items-center gap-phi-2">
        <Icon icon={meta.icon} />
        <div className="flex flex-1 flex-col">
          <h2 className="font-semibold">{HOME_TEXTS.stageTitle}</h2>
          <p className="text-xs text-muted-foreground">
            {HOME_TEXTS.justNow}
            {meta.label}
          </p>
        </div>
        <span
          className={cn(
            "size-2.5 rounded-full",
            orbState === "idle" && "bg-muted-foreground",
            orbState === "recording" && "animate-pulse bg-red-500",
            orbState === "transcribing" && "animate-pulse bg-primary",
            orbState === "structuring" && "animate-pulse bg-blue-900",
          )}
          data-state={orbState}
          aria-hidden
        />
      </header>
      <p
        className={cn(
          "flex-1 overflow-y-auto whitespace-pre-wrap",
          partial ? "" : "text-muted-foreground",
        )}
      >
        {partial || placeholder}
      </p>
      <div className="flex flex-col items-center gap-1">
        <div ref={slotRef} className="orb-slot" aria-hidden />
        <p className="text-sm font-medium">{label}</p>
        {hint ? <p className="text-xs text-muted-foreground">{hint}</p> : null}
      </div>
    </div>
  );
}
