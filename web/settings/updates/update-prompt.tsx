import {
  Button,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
} from "../../shared/ui";
import { UPDATE_TEXTS } from "./texts";
import { UpdaterStore, useUpdaterStore } from "./updater-store";

/** The offer of a found update, for users who chose to be asked at start. */
export function UpdatePrompt() {
  const open = useUpdaterStore((s) => s.promptOpen);
  const version = useUpdaterStore((s) => s.info?.version ?? "");
  const dismiss = () => UpdaterStore.getState().dismissPrompt();
  const installNow = () => {
    dismiss();
    void UpdaterStore.getState().install();
  };
  return (
    <Dialog open={open} onOpenChange={(next) => (next ? undefined : dismiss())}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>{UPDATE_TEXTS.promptTitle(version)}</DialogTitle>
          <DialogDescription>{UPDATE_TEXTS.promptDescription}</DialogDescription>
        </DialogHeader>
        <DialogFooter>
          <Button variant="outline" onClick={dismiss}>
            {UPDATE_TEXTS.later}
          </Button>
          <Button onClick={installNow}>{UPDATE_TEXTS.installNow}</Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
