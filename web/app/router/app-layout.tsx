import { lazy, Suspense, useCallback, useMemo, useRef, useState, type ComponentType } from "react";
import { Outlet, useLocation, useNavigate } from "react-router";
import { useAuthStore, type HubAuthPath } from "../../account";
import { usePairingStore } from "../../remote";
import { isMobileWeb } from "../../shared/platform";
import { FeedbackButton, OnboardingGuide, OnboardingResteCard, useOpenLogin } from "../../settings";
import { MobileHeader, MobileTabBar, PageHeader } from "../frame/headers";
import { Sidebar } from "../frame/sidebar";
import { cn } from "../../shared/ui";
import type { LayoutCommands, SwitchModeSource } from "../../shared/layout-commands";
import { isPhoneDetailPath, SETTINGS_NAV_ITEM } from "./navigation";
import { useMediaQuery } from "../../shared/platform";
import { ViewTransition } from "./view-transition";
import type { LayoutServices } from "./layout-services";

// The services and what only they draw arrive after the frame's first paint, in one chunk.
type ServicesModule = typeof import("./layout-services");
const services = (): Promise<ServicesModule> => import("./layout-services");

/** A part of the services module, drawn (nothing until it has arrived) where it is placed. */
export function deferred<P extends object>(
  pick: (m: ServicesModule) => ComponentType<P>,
): ComponentType<P> {
  const Part = lazy(() => services().then((m) => ({ default: pick(m) })));
  return function Deferred(props: P) {
    return (
      <Suspense fallback={null}>
        <Part {...props} />
      </Suspense>
    );
  };
}

const MainServices = deferred((m) => m.MainServices);
const DevicePresenceBar = deferred((m) => m.DevicePresenceBar);
const AwaitingTranscript = deferred((m) => m.AwaitingTranscript);
const PhoneMicrophoneBanner = deferred((m) => m.PhoneMicrophoneBanner);
const OccupancyStealDialog = deferred((m) => m.OccupancyStealDialog);
const DesktopPairingDialog = deferred((m) => m.DesktopPairingDialog);
const LocalLibraryPromoteDialog = deferred((m) => m.LocalLibraryPromoteDialog);
const SettingsDialog = deferred((m) => m.SettingsDialog);
const UpdatePrompt = deferred((m) => m.UpdatePrompt);
const FeedbackDialog = deferred((m) => m.FeedbackDialog);

/**
 * What the frame hands out before the services have started, and after: each call goes to the
 * services once they are there, in the order it was made.
 */
function useForwarding() {
  const started = useRef<LayoutServices | null>(null);
  const [waiting] = useState(() => {
    let resolve!: () => void;
    const promise = new Promise<void>((r) => (resolve = r));
    return { promise, resolve };
  });
  const onStarted = useCallback(
    (services: LayoutServices) => {
      started.current = services;
      waiting.resolve();
    },
    [waiting],
  );
  const forward = useCallback(
    (call: (services: LayoutServices) => void) => {
      if (started.current) call(started.current);
      else void waiting.promise.then(() => call(started.current!));
    },
    [waiting],
  );
  return { onStarted, forward };
}

export const NARROW_QUERY = "(max-width: 767px)";

/**
 * The frame of every in-app page, and the owner of the main window's long-lived services: the
 * frame paints first; the services (layout-services.tsx) start once their code has arrived, keep
 * running across navigation, and stop when the layout goes away (the login page and the login
 * callbacks are outside it).
 */
export function AppLayout() {
  const narrow = useMediaQuery(NARROW_QUERY);
  const { pathname } = useLocation();
  const navigate = useNavigate();
  const phone = isMobileWeb();
  const user = useAuthStore((s) => (s.isAuthenticated ? s.user : null));
  const { onStarted, forward } = useForwarding();
  const startHubFlow = useCallback(
    (path: HubAuthPath) => forward((s) => s.startHubFlow(path)),
    [forward],
  );
  const openAuth = useCallback(() => startHubFlow("register"), [startHubFlow]);
  const startLogin = useCallback(() => startHubFlow("login"), [startHubFlow]);
  const logout = useCallback(() => forward((s) => s.logout()), [forward]);
  const newDocument = useCallback(() => forward((s) => s.newDocument()), [forward]);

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
      toggle: () => forward((s) => s.commands.toggle()),
      switchMode: (source?: SwitchModeSource) => forward((s) => s.commands.switchMode(source)),
      stop: () => forward((s) => s.commands.stop()),
      pushToTalkDown: () => forward((s) => s.commands.pushToTalkDown()),
      pushToTalkUp: () => forward((s) => s.commands.pushToTalkUp()),
      unifiedPushToTalk: {
        press: () => forward((s) => s.commands.unifiedPushToTalk.press()),
        release: () => forward((s) => s.commands.unifiedPushToTalk.release()),
        cancel: () => forward((s) => s.commands.unifiedPushToTalk.cancel()),
      },
      openSettings,
      openAuth,
      openLogin: startLogin,
      ambient: { toggle: () => forward((s) => s.commands.ambient.toggle()) },
    }),
    [forward, openSettings, openAuth, startLogin],
  );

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
        {phone ? <PhoneMicrophoneBanner /> : null}
        <DevicePresenceBar />
        <main className="relative min-h-0 flex-1 overflow-hidden">
          <ViewTransition routeKey={pathname}>
            <Outlet context={commands} />
          </ViewTransition>
          <AwaitingTranscript />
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
      <MainServices openSettings={openSettings} onStarted={onStarted} />
    </div>
  );
}
