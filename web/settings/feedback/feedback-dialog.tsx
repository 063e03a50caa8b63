import { useCallback, useState } from "react";
import { AuthStore } from "../../account";
import {
  Button,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  Icon,
  Label,
  Textarea,
  cn,
  toast,
} from "../../shared/ui";
import { FeedbackDialogStore, useFeedbackDialogStore } from "./feedback-dialog-store";
import { FEEDBACK_FIELD_TEXTS, FEEDBACK_TEXTS, FEEDBACK_TYPE_CARDS } from "./texts";
import { useFeedbackSender } from "./use-feedback-sender";

function failureDescription(error: unknown): string {
  const text = error instanceof Error ? error.message : String(error);
  const signedIn = AuthStore.getState().isAuthenticated;
  return text.includes("HTTP 401") && !signedIn
    ? FEEDBACK_TEXTS.failureSignIn
    : FEEDBACK_TEXTS.failureRetry;
}

function ChooseStep() {
  return (
    <>
      <DialogHeader>
        <DialogTitle>{FEEDBACK_TEXTS.chooseTitle}</DialogTitle>
        <DialogDescription>{FEEDBACK_TEXTS.chooseDescription}</DialogDescription>
      </DialogHeader>
      <div className="grid gap-phi-2">
        {FEEDBACK_TYPE_CARDS.map((card) => (
          <button
            key={card.type}
            type="button"
            onClick={() => FeedbackDialogStore.getState().selectType(card.type)}
            className="flex items-center gap-phi-3 rounded-phi-md border border-border p-phi-3 text-left transition-colors hover:bg-accent"
          >
            <Icon icon={card.icon} className={cn("text-lg", card.accent)} />
            <span className="flex flex-col">
              <span className="text-sm font-medium">{card.label}</span>
              <span className="text-xs text-muted-foreground">{card.hint}</span>
            </span>
          </button>
        ))}
      </div>
    </>
  );
}

/** The two-step dialog of the feedback button: choose a kind, then write and send. */
export function FeedbackDialog() {
  const isOpen = useFeedbackDialogStore((s) => s.isOpen);
  // The content is mounted only while open, so each opening starts with an empty message.
  return (
    <Dialog
      open={isOpen}
      onOpenChange={(open) => (open ? undefined : FeedbackDialogStore.getState().close())}
    >
      <DialogContent>
        <FeedbackDialogBody />
      </DialogContent>
    </Dialog>
  );
}

function FeedbackDialogBody() {
  const step = useFeedbackDialogStore((s) => s.step);
  const type = useFeedbackDialogStore((s) => s.type);
  const [message, setMessage] = useState("");
  const onFailure = useCallback((error: unknown) => {
    toast({
      variant: "destructive",
      title: FEEDBACK_TEXTS.failureTitle,
      description: failureDescription(error),
    });
  }, []);
  const { send, sending } = useFeedbackSender(onFailure);

  if (step === "choose") return <ChooseStep />;
  const label = FEEDBACK_TYPE_CARDS.find((c) => c.type === type)?.label;
  const field = FEEDBACK_FIELD_TEXTS[type];
  const submit = async () => {
    if (!(await send(type, message))) return;
    toast({ title: FEEDBACK_TEXTS.thanksTitle, description: FEEDBACK_TEXTS.thanksDescription });
    FeedbackDialogStore.getState().close();
  };
  return (
    <>
      <DialogHeader>
        <DialogTitle className="flex items-center gap-phi-2">
          <Button
            variant="ghost"
            size="icon"
            aria-label={FEEDBACK_TEXTS.back}
            onClick={() => FeedbackDialogStore.getState().backToMenu()}
          >
            <Icon icon="fa-duotone fa-solid fa-arrow-left" />
          </Button>
          {label}
        </DialogTitle>
        <DialogDescription>{FEEDBACK_TEXTS.formDescription}</DialogDescription>
      </DialogHeader>
      <div className="grid gap-phi-2">
        <Label htmlFor="feedback-dialog-message">{field.label}</Label>
        <Textarea
          id="feedback-dialog-message"
          rows={4}
          autoFocus
          placeholder={field.placeholder}
          value={message}
          onChange={(event) => setMessage(event.target.value)}
        />
      </div>
      <DialogFooter>
        <Button
          variant="outline"
          disabled={sending}
          onClick={() => FeedbackDialogStore.getState().close()}
        >
          {FEEDBACK_TEXTS.cancel}
        </Button>
        <Button disabled={sending || !message.trim()} onClick={() => void submit()}>
          {sending ? FEEDBACK_TEXTS.sending : FEEDBACK_TEXTS.sendToFounder}
        </Button>
      </DialogFooter>
    </>
  );
}
