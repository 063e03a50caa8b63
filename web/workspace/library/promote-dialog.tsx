import { useEffect, useRef } from "react";
import { ConfirmDialog } from "../../shared/ui";
import { useLocalLibraryPromotion } from "./promotion";
import { libraryPromptTexts } from "./snapshot";

/** Asks whether this computer's anonymous templates and shortcuts go to the signed-in account. */
export function LocalLibraryPromoteDialog() {
  const { prompt, confirm, decline } = useLocalLibraryPromotion();
  // One answer per question: the dialog's own close after "Ajouter à ce compte" is no decline.
  const answered = useRef(false);
  useEffect(() => {
    answered.current = false;
  }, [prompt]);
  if (!prompt) return null;
  const texts = libraryPromptTexts(prompt.templateCount, prompt.shortcutCount);
  return (
    <ConfirmDialog
      open
      title={texts.title}
      description={texts.description}
      confirmLabel="Ajouter à ce compte"
      cancelLabel="Pas maintenant"
      onConfirm={() => {
        answered.current = true;
        void confirm();
      }}
      onOpenChange={(open) => {
        if (open || answered.current) return;
        answered.current = true;
        void decline();
      }}
    />
  );
}
