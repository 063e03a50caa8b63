import { lazy, Suspense } from "react";
import type { HubAuthPath } from "../account";
import { Dialog, DialogContent, DialogTitle, SettingsLoading } from "../shared/ui";
import { settingsSurface } from "./panes";
import { FRAME_TEXTS } from "./texts";

// Loaded at the first opening: the panes stay out of the main window's first paint.
const SettingsLayout = lazy(() =>
  import("./settings-layout").then((m) => ({ default: m.SettingsLayout })),
);

export interface SettingsDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onOpenLogin: (path: HubAuthPath) => void;
}

/** The settings over the main window; every opening starts again from the default pane. */
export function SettingsDialog({ open, onOpenChange, onOpenLogin }: SettingsDialogProps) {
  const surface = settingsSurface();
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent
        showClose={false}
        aria-describedby={undefined}
        className="h-[min(85vh,44rem)] max-w-5xl gap-0 overflow-hidden p-0"
      >
        <DialogTitle className="sr-only">{FRAME_TEXTS.title}</DialogTitle>
        <Suspense fallback={<SettingsLoading label={FRAME_TEXTS.title} />}>
          <SettingsLayout
            surface={surface === "mobile" ? "web" : surface}
            onClose={() => onOpenChange(false)}
            onOpenLogin={onOpenLogin}
          />
        </Suspense>
      </DialogContent>
    </Dialog>
  );
}
