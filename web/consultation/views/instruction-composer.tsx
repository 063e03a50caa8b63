import { useId, useState } from "react";
import { Button, cn, Icon, Textarea } from "../../shared/ui";
import type { InstructionFeedback } from "../session-store";
import { VIEW_TEXTS } from "./texts";

const T = VIEW_TEXTS.composer;

export interface InstructionComposerProps {
  /** Answers false when the instruction was refused: the text then stays for another try. */
  onSend: (text: string) => Promise<boolean | void> | boolean | void;
  sending?: boolean;
  feedback?: InstructionFeedback | null;
  disabled?: boolean;
  compact?: boolean;
  onDictate?: () => void;
  dictating?: boolean;
}

export function InstructionComposer({
  onSend,
  sending = false,
  feedback = null,
  disabled = false,
  compact = false,
  onDictate,
  dictating = false,
}: InstructionComposerProps) {
  const [text, setText] = useState("");
  const id = useId();
  const locked = sending || dictating || disabled;
  const send = async () => {
    const instruction = text.trim();
    if (!instruction || locked) return;
    if ((await onSend(instruction)) !== false) setText("");
  };
  return (
    <div className="flex flex-col gap-2">
      <label htmlFor={id} className="text-xs font-medium text-muted-foreground">
        {T.label}
      </label>
      <Textarea
        id={id}
        value={text}
        rows={compact ? 2 : 3}
        placeholder={T.placeholder}
        disabled={locked}
        onChange={(event) => setText(event.target.value)}
      />
      {feedback ? (
        <p
          role="status"
          className={cn("text-xs", feedback === "accepted" ? "text-primary" : "text-destructive")}
        >
          {feedback === "accepted" ? T.accepted : T.rejected}
        </p>
      ) : null}
      <div className="flex flex-wrap gap-2">
        <Button size="sm" disabled={!text.trim() || locked} onClick={() => void send()}>
          {sending ? T.sending : T.send}
        </Button>
        {onDictate ? (
          <Button size="sm" variant="outline" disabled={sending || disabled} onClick={onDictate}>
            <Icon
              icon={dictating ? "fa-duotone fa-solid fa-stop" : "fa-duotone fa-solid fa-microphone"}
            />
            {dictating ? T.stop : T.dictate}
          </Button>
        ) : null}
      </div>
    </div>
  );
}
