import { Navigate, Route, Routes } from "react-router";
import { useSessionBootstrap } from "../../account";
import { useThemeClass } from "../../shared/platform";
import { ErrorBoundary } from "../../shared/ui";
import { Toaster } from "../../shared/ui";
import { AppLayout } from "./app-layout";
import { lazyPage } from "./lazy-page";
import { PendingPage } from "./pending-page";

// The heavy pages load on demand; each becomes its feature's page (from the feature's pages.ts)
// when the feature lands.
const DocumentPage = lazyPage(() => import("../../workspace/pages").then((m) => m.DocumentPage));
const DocumentsPage = lazyPage(() => import("../../workspace/pages").then((m) => m.DocumentsPage));
const HistoryOverviewPage = lazyPage(() => import("./pending-page").then((m) => m.PendingPage));
const HistoryRecordPage = lazyPage(() => import("./pending-page").then((m) => m.PendingPage));
const SettingsPage = lazyPage(() => import("./pending-page").then((m) => m.PendingPage));
const TemplatesPage = lazyPage(() => import("../../workspace/pages").then((m) => m.TemplatesPage));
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
        <Route path="/login" element={<PendingPage />} />
        <Route path="/hub-auth/:accessToken/:refreshToken" element={<PendingPage />} />
        <Route path="/desktop-auth/:port/:accessToken/:refreshToken" element={<PendingPage />} />
        <Route element={<AppLayout />}>
          <Route
            index
            element={
              <ErrorBoundary>
                <PendingPage />
              </ErrorBoundary>
            }
          />
          <Route path="dictionary" element={<PendingPage />} />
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
          <Route path="remote" element={<PendingPage />} />
          <Route path="settings" element={<SettingsPage />} />
        </Route>
        <Route path="*" element={<Navigate to="/" replace />} />
      </Routes>
      <Toaster />
    </>
  );
}
