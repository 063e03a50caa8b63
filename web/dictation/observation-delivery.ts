import { useEffect, useRef } from "react";
import { useNavigate } from "react-router";
import { toast } from "../shared/ui";
import { createEmptyDocument, documentErrorMessage } from "../workspace";
import {
  flushPendingObservation,
  getPendingObservation,
  onOpenDocumentHandleChange,
  setNewDictationHandler,
} from "./open-document";

export const OBSERVATION_DELIVERY_TEXTS = { createFailedTitle: "Création impossible" } as const;

/**
 * An observation nothing could receive opens a new document, which takes it as soon as its
 * page registers. The widget's mailbox joins this when the ambient widget lands.
 */
export function useObservationDeliveryToDocument(
  create: typeof createEmptyDocument = createEmptyDocument,
): void {
  const navigate = useNavigate();
  const creating = useRef(false);

  useEffect(() => {
    setNewDictationHandler(async () => {
      if (await flushPendingObservation()) return;
      if (creating.current) return;
      creating.current = true;
      try {
        const record = await create();
        // Another document's page took it while this one was being created.
        if (!getPendingObservation()) return;
        void navigate(`/documents/${record.id}`);
      } catch (error) {
        toast({
          title: OBSERVATION_DELIVERY_TEXTS.createFailedTitle,
          description: documentErrorMessage(error),
          variant: "destructive",
        });
      } finally {
        creating.current = false;
      }
    });
    const stop = onOpenDocumentHandleChange((handle) => {
      if (handle) void flushPendingObservation();
    });
    return () => {
      stop();
      setNewDictationHandler(null);
    };
  }, [navigate, create]);
}
