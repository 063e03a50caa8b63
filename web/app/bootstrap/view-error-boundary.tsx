import type { ReactNode } from "react";
import { ErrorBoundary } from "../../shared/ui";
import { logViewError } from "./errors";

/** A floating window's view that fails shows nothing (the window stays transparent), logged. */
export function ViewErrorBoundary({
  component,
  children,
}: {
  component: string;
  children: ReactNode;
}) {
  return (
    <ErrorBoundary
      fallback={null}
      quiet
      onError={(error, info) => logViewError(component, error, info)}
    >
      {children}
    </ErrorBoundary>
  );
}
