import { Navigate, Route, Routes } from "react-router";
import { useSessionBootstrap } from "../../account";
import { useThemeClass } from "../../shared/platform";
import { ErrorBoundary } from "../../shared/ui";
import { Toaster } from "../../shared/ui";
import { AppLayout } from "./app-layout";
import { lazyPage } from "./lazy-page";

// The heavy pages load on demand, each from its feature's pages.ts.
const HomePage = lazyPage(() => import("../../home/pages").then((m) => m.HomePage));
const DocumentPage = lazyPage(() => import("../../workspace/pages").then((m) => m.DocumentPage));
const DocumentsPage = lazyPage(() => import("../../workspace/pages").then((m) => m.DocumentsPage));
const DictionaryPage = lazyPage(() =>
  import("../../workspace/pages").then((m) => m.DictionaryPage),
);
const HistoryOverviewPage = lazyPage(() =>
  import("../../workspace/pages").then((m) => m.HistoryOverviewPage),
);
const HistoryRecordPage = lazyPage(() =>
  import("../../workspace/pages").then((m) => m.HistoryRecordPage),
);
const SettingsPage = lazyPage(() => import("../../settings/pages").then((m) => m.SettingsPage));
const LoginPage = lazyPage(() => import("../../account/pages").then((m) => m.LoginPage));
const HubAuthPage = lazyPage(() => import("../../account/pages").then((m) => m.HubAuthPage));
const DesktopAuthPage = lazyPage(() =>
  import("../../account/pages").then((m) => m.DesktopAuthPage),
);
const TemplatesPage = lazyPage(() => import("../../workspace/pages").then((m) => m.TemplatesPage));
const RemotePage = lazyPage(() => import("../../remote/pages").then((m) => m.RemotePage));
const TextShortcutsPage = lazyPage(() =>
  import("../../workspace/pages").then((m) => m.TextShortcutsPage),
);

/** The main window's routes; every page is reachable signed in or not. */
export function MainRouter() {
  useThemeClass();
  useSessionBootstrap();

  return (
    <>
      <Routes>
        <Route path="/login" element={<LoginPage />} />
        <Route path="/hub-auth/:accessToken/:refreshToken" element={<HubAuthPage />} />
        <Route
          path="/desktop-auth/:port/:accessToken/:refreshToken"
          element={<DesktopAuthPage />}
        />
        <Route element={<AppLayout />}>
          <Route
            index
            element={
              <ErrorBoundary>
                <HomePage />
              </ErrorBoundary>
            }
          />
          <Route path="dictionary" element={<DictionaryPage />} />
          <Route path="history" element={<HistoryOverviewPage />} />
          <Route path="history/:id" element={<HistoryRecordPage />} />
          <Route path="documents" element={<DocumentsPage />} />
          <Route
            path="documents/:id"
            element={
              <ErrorBoundary>
                <DocumentPage />
              </ErrorBoundary>
            }
          />
          <Route path="templates" element={<TemplatesPage />} />
          <Route path="shortcuts" element={<TextShortcutsPage />} />
          <Route path="remote" element={<RemotePage />} />
          <Route path="settings" element={<SettingsPage />} />
        </Route>
        <Route path="*" element={<Navigate to="/" replace />} />
      </Routes>
      <Toaster />
    </>
  );
}
