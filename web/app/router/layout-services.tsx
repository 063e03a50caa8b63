import { useEffect, useMemo, useState } from "react";
import { useNavigate } from "react-router";
import { logoutKeepingDrafts, useHubStarter, useSessionBootstrap } from "../../account";
import {
  ambientWidgetHoldsConsultation,
  setAmbientWidgetBridge,
  useAmbientConsultation,
} from "../../consultation";
import { useDictationStore } from "../../dictation";
import {
  AwaitingTranscriptLoader,
  getDictationController,
  mainAssistantClient,
  OccupancyStealDialog,
  processingLabel,
  setDocumentAssistantClient,
  setOpenActivityHandler,
  useAssistantSessionStore,
  useGlobalShortcuts,
  usePushToTalk,
  useScreenWakeLock,
  useObservationDeliveryToDocument,
  useTrayToggle,
} from "../../dictation/wiring";
import {
  DesktopPairingDialog,
  DevicePresenceBar,
  useCaretContextRelay,
  useDeviceSync,
  useMachineRegistry,
  useRemoteControl,
} from "../../remote";
import { LocalLibraryPromoteDialog, useCreateDocument } from "../../workspace";
import { useDataSync } from "../../data-sync";
import { useSpeechMikeButtons } from "../../speechmike";
import { MicPermissionBanner, useMicrophonePermission } from "../../audio";
import { AMBIENT_WIDGET_BRIDGE, useAmbientWidgetVisibility } from "../../windows";
import {
  FeedbackDialog,
  SettingsDialog,
  UpdatePrompt,
  useDesktopStartupSync,
  useUpdateCheckOnStart,
} from "../../settings";
import type { DictationCommands, SwitchModeSource } from "../../shared/layout-commands";
import { Toaster } from "../../shared/ui";

/**
 * The main window's long-lived services and what only they draw, loaded after the frame's first
 * paint (app-layout.tsx): the commands the layout forwards once they have started.
 */
export interface LayoutServices {
  commands: Omit<DictationCommands, "openSettings" | "openAuth" | "openLogin">;
  startHubFlow: ReturnType<typeof useHubStarter>;
  newDocument: () => void;
  logout: () => void;
}

export interface MainServicesProps {
  /** The settings tab on a phone, the settings dialog elsewhere (the layout's). */
  openSettings: () => void;
  onStarted: (services: LayoutServices) => void;
}

const logout = () => void logoutKeepingDrafts();

export function MainServices({ openSettings, onStarted }: MainServicesProps) {
  const navigate = useNavigate();
  // Held here, so that every in-app page receives the pair the loopback listener delivers.
  const startHubFlow = useHubStarter();

  // The services, in the order they start.
  //  1 useDataSync                        main window workspace: data-synchronisation link
  //  2 useMachineRegistry                 phone remote: this machine in the registry
  //  3 useRemoteControl                   phone remote: remote commands for this workstation
  //  4 setOpenActivityHandler effect      open an activity's document at /documents/:id
  //  5 useDeviceSync                      phone remote: account room
  //  6 useCaretContextRelay               phone remote: text around the caret (desktop shell)
  //  7 DictationController                dictation: toggle, switchMode, stop, start, push-to-talk
  //  8 usePushToTalk                      dictation: the unified push-to-talk machine
  //  9 useAmbientConsultation             dictation: ambient consultation controller
  // 10 useScreenWakeLock                  while listening or recording
  // 11 DictationCommands                  built below
  // 12 useGlobalShortcuts                 window key and global shortcuts
  // 13 useSpeechMikeButtons               SpeechMike driver and button map
  // 14 useMicrophonePermission            phones only (PhoneMicrophoneBanner)
  // 15 useDesktopStartupSync              Dock icon and start at login (desktop shell)
  // 16 useAmbientWidgetVisibility         ambient widget window (desktop shell)
  // 17 useObservationDeliveryToDocument   widget observations into documents
  // 18 useUpdateCheckOnStart              silent update check (desktop shell)
  // 19 tray-toggle-recording listener     the tray's dictation toggle (desktop shell)

  useDataSync();
  useMachineRegistry();
  useRemoteControl();
  useEffect(() => {
    setOpenActivityHandler(
      (documentId, state) => void navigate(`/documents/${documentId}`, { state }),
    );
    return () => setOpenActivityHandler(null);
  }, [navigate]);
  useDeviceSync();
  useCaretContextRelay();
  useEffect(() => {
    setDocumentAssistantClient(mainAssistantClient());
    return () => setDocumentAssistantClient(null);
  }, []);
  const [controller] = useState(getDictationController);
  const unifiedPushToTalk = usePushToTalk(controller.start, controller.stop);
  const ambient = useAmbientConsultation();
  const status = useDictationStore((s) => s.status);
  useScreenWakeLock(status === "recording" || ambient.status === "listening");

  const openAuth = useMemo(() => () => startHubFlow("register"), [startHubFlow]);
  const openLogin = useMemo(() => () => startHubFlow("login"), [startHubFlow]);
  const commands = useMemo(
    () => ({
      toggle: () => void controller.toggle(),
      switchMode: (source?: SwitchModeSource) => controller.switchMode(source),
      stop: () => void controller.stop(),
      pushToTalkDown: () => void controller.pushToTalkDown(),
      pushToTalkUp: () => void controller.pushToTalkUp(),
      unifiedPushToTalk,
      ambient,
    }),
    [controller, unifiedPushToTalk, ambient],
  );
  const shortcutCommands = useMemo(
    () => ({ ...commands, openSettings, openAuth, openLogin }),
    [commands, openSettings, openAuth, openLogin],
  );
  useGlobalShortcuts(shortcutCommands);
  useSpeechMikeButtons(shortcutCommands);
  useDesktopStartupSync();
  useAmbientWidgetVisibility(ambientWidgetHoldsConsultation);
  useEffect(() => {
    setAmbientWidgetBridge(AMBIENT_WIDGET_BRIDGE);
    return () => setAmbientWidgetBridge(null);
  }, []);
  useObservationDeliveryToDocument();
  useUpdateCheckOnStart();
  useTrayToggle(controller.toggle);
  const createDocument = useCreateDocument();

  useEffect(() => {
    onStarted({ commands, startHubFlow, newDocument: () => void createDocument(), logout });
  }, [onStarted, commands, startHubFlow, createDocument]);
  return null;
}

/** The main window's session start, run by its router (the login pages included). */
export function SessionStart() {
  useSessionBootstrap();
  return null;
}

export function AwaitingTranscript() {
  const processing = useDictationStore((s) => s.status === "processing");
  const assistantStage = useAssistantSessionStore((s) => s.stage);
  return processing ? <AwaitingTranscriptLoader label={processingLabel(assistantStage)} /> : null;
}

export function PhoneMicrophoneBanner() {
  const microphone = useMicrophonePermission(true);
  return <MicPermissionBanner state={microphone.state} onRequest={microphone.request} />;
}

export {
  DesktopPairingDialog,
  DevicePresenceBar,
  FeedbackDialog,
  LocalLibraryPromoteDialog,
  OccupancyStealDialog,
  SettingsDialog,
  Toaster,
  UpdatePrompt,
};
