import { isMobileWeb } from "../../shared/platform";
import { Button, cn, Icon } from "../../shared/ui";
import { FeedbackDialogStore } from "./feedback-dialog-store";
import { FEEDBACK_TEXTS } from "./texts";

/** The round button at the bottom right that opens the feedback dialog. */
export function FeedbackButton() {
  return (
    <Button
      size="icon"
      aria-label={FEEDBACK_TEXTS.button}
      title={FEEDBACK_TEXTS.buttonTooltip}
      onClick={() => FeedbackDialogStore.getState().open()}
      className={cn(
        "fixed right-[calc(1rem+var(--corner-clear-right,0px))] z-40 rounded-full shadow-lg",
        // above the phone's tab bar; elsewhere clear of a window over the corner
        isMobileWeb()
          ? "bottom-[calc(5rem+env(safe-area-inset-bottom))]"
          : "bottom-[calc(1rem+var(--corner-clear-bottom,0px))]",
      )}
    >
      <Icon icon="fa-duotone fa-solid fa-comment-dots" />
    </Button>
  );
}
