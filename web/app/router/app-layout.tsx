import { useCallback, useEffect, useMemo, useState } from "react";
import { Outlet, useLocation, useNavigate } from "react-router";
import { logoutKeepingDrafts, useAuthStore, useHubStarter, type HubAuthPath } from "../../account";
import { setAmbientWidgetBridge, useAmbientConsultation } from "../../consultation";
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
  usePairingStore,
  useRemoteControl,
} from "../../remote";
import { LocalLibraryPromoteDialog, useCreateDocument } from "../../workspace";
import { useDataSync } from "../../data-sync";
import { isMobileWeb } from "../../shared/platform";
import { useSpeechMikeButtons } from "../../speechmike";
import { MicPermissionBanner, useMicrophonePermission } from "../../audio";
import { AMBIENT_WIDGET_BRIDGE, useAmbientWidgetVisibility } from "../../windows";
import {
  FeedbackButton,
  FeedbackDialog,
  OnboardingGuide,
  OnboardingResteCard,
  SettingsDialog,
  UpdatePrompt,
  useDesktopStartupSync,
  useOpenLogin,
  useUpdateCheckOnStart,
} from "../../settings";
import { MobileHeader, MobileTabBar, PageHeader } from "../frame/headers";
import { Sidebar } from "../frame/sidebar";
import { cn } from "../../shared/ui";
import type { LayoutCommands } from "../../shared/layout-commands";
import { isPhoneDetailPath, SETTINGS_NAV_ITEM } from "./navigation";
import { useMediaQuery } from "../../shared/platform";
import { ViewTransition } from "./view-transition";

export const NARROW_QUERY = "(max-width: 767px)";

const logout = () => void logoutKeepingDrafts();

/**
 * The frame of every in-app page, and the owner of the main window's long-lived services: they
 * start when the layout mounts, keep running across navigation, and stop when it goes away
 * (the login page and the login callbacks are outside it).
 */
export function AppLayout() {
  const narrow = useMediaQuery(NARROW_QUERY);
  const { pathname } = useLocation();
  const navigate = useNavigate();
  const phone = isMobileWeb();
  const user = useAuthStore((s) => (s.isAuthenticated ? s.user : null));
  // Held here, so that every in-app page receives the pair the loopback listener delivers.
  const startHubFlow = useHubStarter();
  const openAuth = useCallback(() => startHubFlow("register"), [startHubFlow]);
  const startLogin = useCallback(() => startHubFlow("login"), [startHubFlow]);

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
  // 14 useMicrophonePermission            phones only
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
  const processing = useDictationStore((s) => s.status === "processing");
  const assistantStage = useAssistantSessionStore((s) => s.stage);
  useScreenWakeLock(status === "recording" || ambient.status === "listening");

  // A phone has no settings dialog: its settings are a page of the tab bar.
  const [settingsOpen, setSettingsOpen] = useState(false);
  const openSettings = useCallback(() => {
    if (phone) void navigate(SETTINGS_NAV_ITEM.path);
    else setSettingsOpen(true);
  }, [navigate, phone]);
  const openLogin = useOpenLogin(openAuth);
  const openLoginFromSettings = useCallback(
    (path: HubAuthPath) => {
      setSettingsOpen(false);
      openLogin(path);
    },
    [openLogin],
  );
  const commands = useMemo<LayoutCommands>(
    () => ({
      toggle: () => void controller.toggle(),
      switchMode: (source) => controller.switchMode(source),
      stop: () => void controller.stop(),
      pushToTalkDown: () => void controller.pushToTalkDown(),
      pushToTalkUp: () => void controller.pushToTalkUp(),
      unifiedPushToTalk,
      openSettings,
      openAuth,
      openLogin: startLogin,
      ambient,
    }),
    [controller, unifiedPushToTalk, openSettings, openAuth, startLogin, ambient],
  );
  useGlobalShortcuts(commands);
  useSpeechMikeButtons(commands);
  const microphone = useMicrophonePermission(phone);
  useDesktopStartupSync();
  useAmbientWidgetVisibility();
  useEffect(() => {
    setAmbientWidgetBridge(AMBIENT_WIDGET_BRIDGE);
    return () => setAmbientWidgetBridge(null);
  }, []);
  useObservationDeliveryToDocument();
  useUpdateCheckOnStart();
  useTrayToggle(controller.toggle);
  const createDocument = useCreateDocument();
  const newDocument = useCallback(() => void createDocument(), [createDocument]);

  const detail = phone && isPhoneDetailPath(pathname);
  const pairedMachineName = usePairingStore((s) => s.session?.machineName ?? null);

  return (
    <div
      className={cn(
        "flex h-dvh overflow-hidden",
        phone ? "flex-col bg-background" : "flex-row gap-phi-2 p-phi-2 pl-0",
      )}
    >
      {phone ? null : (
        <Sidebar
          collapsed={narrow}
          settingsOpen={settingsOpen}
          onOpenSettings={openSettings}
          startHubFlow={startHubFlow}
          user={user}
          onLogout={logout}
        />
      )}
      <div
        className={cn(
          "flex min-w-0 flex-1 flex-col overflow-hidden",
          phone ? "" : "rounded-phi-lg border border-border bg-card shadow-sm",
        )}
      >
        {phone ? (
          detail ? null : (
            <MobileHeader
              firstName={user?.firstName}
              onNewDocument={newDocument}
              pairedMachineName={pairedMachineName}
            />
          )
        ) : (
          <PageHeader firstName={user?.firstName} onNewDocument={newDocument} />
        )}
        {phone ? (
          <MicPermissionBanner state={microphone.state} onRequest={microphone.request} />
        ) : null}
        <DevicePresenceBar />
        <main className="relative min-h-0 flex-1 overflow-hidden">
          <ViewTransition routeKey={pathname}>
            <Outlet context={commands} />
          </ViewTransition>
          {processing ? <AwaitingTranscriptLoader label={processingLabel(assistantStage)} /> : null}
          <OnboardingResteCard />
        </main>
        {phone && !detail ? <MobileTabBar /> : null}
      </div>
      <OccupancyStealDialog />
      {phone ? null : <DesktopPairingDialog />}
      <LocalLibraryPromoteDialog />
      <OnboardingGuide />
      {phone ? null : (
        <SettingsDialog
          open={settingsOpen}
          onOpenChange={setSettingsOpen}
          onOpenLogin={openLoginFromSettings}
        />
      )}
      <UpdatePrompt />
      <FeedbackButton />
      <FeedbackDialog />
    </div>
  );
}
