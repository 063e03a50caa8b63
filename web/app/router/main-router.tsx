import { Navigate, Route, Routes } from "react-router";
import { useSessionBootstrap } from "../../account";
import { useThemeClass } from "../../shared/platform";
import { ErrorBoundary } from "../../shared/ui";
import { Toaster } from "../../shared/ui";
import { AppLayout } from "./app-layout";

/** Stands in for a page whose subsystem has not landed yet: the frame around it works. */
function PendingPage() {
  return null;
}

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
          <Route path="history" element={<PendingPage />} />
          <Route path="history/:id" element={<PendingPage />} />
          <Route path="documents" element={<PendingPage />} />
          <Route
            path="documents/:id"
            element={
              <ErrorBoundary>
                <PendingPage />
              </ErrorBoundary>
            }
          />
          <Route path="templates" element={<PendingPage />} />
          <Route path="shortcuts" element={<PendingPage />} />
          <Route path="remote" element={<PendingPage />} />
          <Route path="settings" element={<PendingPage />} />
        </Route>
        <Route path="*" element={<Navigate to="/" replace />} />
      </Routes>
      <Toaster />
    </>
  );
}
