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
        "fixed right-4 z-40 rounded-full shadow-lg",
        // above the phone's tab bar
        isMobileWeb() ? "bottom-[calc(5rem+env(safe-area-inset-bottom))]" : "bottom-4",
      )}
    >
      <Icon icon="fa-duotone fa-solid fa-comment-dots" />
    </Button>
  );
}
