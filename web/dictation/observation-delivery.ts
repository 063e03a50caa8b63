import { useEffect, useRef } from "react";
import { useNavigate } from "react-router";
import { toast } from "../shared/ui";
import { createEmptyDocument, documentErrorMessage } from "../workspace";
import {
  AMBIENT_WIDGET_DELIVER_DOCUMENT_EVENT,
  consumeAmbientWidgetDeliverPending,
  emitAmbientWidgetDelivered,
  onAmbientWidgetEvent,
  showAmbientWidgetMainWindow,
} from "../windows";
import {
  flushPendingObservation,
  getPendingObservation,
  onObservationOutcome,
  onOpenDocumentHandleChange,
  queuePendingObservation,
  setNewDictationHandler,
} from "./open-document";

export const OBSERVATION_DELIVERY_TEXTS = { createFailedTitle: "Création impossible" } as const;

/**
 * An observation nothing could receive opens a new document, which takes it as soon as its
 * page registers. The widget's observations arrive by event or, when this window was not
 * listening yet, in the mailbox; taking the mailbox makes the event's repeat harmless.
 */
export function useObservationDeliveryToDocument(
  create: typeof createEmptyDocument = createEmptyDocument,
): void {
  const navigate = useNavigate();
  const creating = useRef(false);

  useEffect(() => {
    const openForObservation = async () => {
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
    };
    setNewDictationHandler(openForObservation);
    const stop = onOpenDocumentHandleChange((handle) => {
      if (handle) void flushPendingObservation();
    });
    // The widget says "inserted" or "proposed" as the document that took its observation did.
    let widgetAwaitsOutcome = false;
    const stopOutcome = onObservationOutcome((outcome) => {
      if (!widgetAwaitsOutcome) return;
      widgetAwaitsOutcome = false;
      void emitAmbientWidgetDelivered(outcome);
    });
    const takeWidgetDelivery = () => {
      const delivery = consumeAmbientWidgetDeliverPending();
      if (!delivery) return;
      widgetAwaitsOutcome = true;
      queuePendingObservation(delivery.observationText, delivery.recordId);
      void showAmbientWidgetMainWindow();
      void openForObservation();
    };
    takeWidgetDelivery();
    const stopWidget = onAmbientWidgetEvent(
      AMBIENT_WIDGET_DELIVER_DOCUMENT_EVENT,
      takeWidgetDelivery,
    );
    return () => {
      stop();
      stopWidget();
      stopOutcome();
      setNewDictationHandler(null);
    };
  }, [navigate, create]);
}
