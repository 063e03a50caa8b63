import { Component, type ErrorInfo, type ReactNode } from "react";

export interface ErrorBoundaryProps {
  children?: ReactNode;
  /** Shown instead of the children after an error; an empty value renders nothing. */
  fallback?: ReactNode;
  /** No console message of the boundary's own. */
  quiet?: boolean;
  onError?: (error: unknown, info: ErrorInfo) => void;
}

interface ErrorBoundaryState {
  caught: boolean;
  error: unknown;
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** Keeps a failing part of a page from taking the whole page down. It never resets. */
export class ErrorBoundary extends Component<ErrorBoundaryProps, ErrorBoundaryState> {
  state: ErrorBoundaryState = { caught: false, error: undefined };

  static getDerivedStateFromError(error: unknown): ErrorBoundaryState {
    return { caught: true, error };
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    if (!this.props.quiet) {
      console.error("ErrorBoundary a intercepté une exception :", error, info.componentStack);
    }
    this.props.onError?.(error, info);
  }

  render() {
    if (!this.state.caught) return this.props.children;
    if ("fallback" in this.props) return this.props.fallback ?? null;
    return (
      <div className="flex min-h-[50vh] flex-col items-center justify-center gap-2 p-6 text-center">
        <p className="font-medium text-destructive">Une erreur est survenue</p>
        <p className="max-w-sm text-sm text-muted-foreground">{messageOf(this.state.error)}</p>
      </div>
    );
  }
}
