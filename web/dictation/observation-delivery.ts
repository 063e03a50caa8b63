import { useEffect, useRef } from "react";
import { useNavigate } from "react-router";
import { toast } from "../shared/ui";
import { createEmptyDocument, documentErrorMessage } from "../workspace";
import {
  AMBIENT_WIDGET_DELIVER_DOCUMENT_EVENT,
  consumeAmbientWidgetDeliverPending,
  emitAmbientWidgetDelivered,
  onAmbientWidgetEvent,
  peekAmbientWidgetDeliverPending,
  showAmbientWidgetMainWindow,
} from "../windows";
import {
  flushPendingObservation,
  getPendingObservation,
  onObservationOutcome,
  onOpenDocumentHandleChange,
  queuePendingObservation,
  setNewDictationHandler,
  type PendingObservation,
} from "./open-document";

export const OBSERVATION_DELIVERY_TEXTS = { createFailedTitle: "Création impossible" } as const;

const sameDelivery = (a: PendingObservation | null, b: PendingObservation | null) =>
  a !== null && b !== null && a.observationText === b.observationText && a.recordId === b.recordId;

/**
 * An observation nothing could receive opens a new document, which takes it as soon as its
 * page registers. The widget's observations arrive by event or, when this window was not
 * listening yet, in the mailbox. The mailbox is emptied only once its observation is in a
 * document: the windows' web process may end in between, and the page's next load takes it
 * again. The one in hand is not taken twice (the event's repeat).
 */
export function useObservationDeliveryToDocument(
  create: typeof createEmptyDocument = createEmptyDocument,
): void {
  const navigate = useNavigate();
  const creating = useRef(false);
  // Kept across the effect's runs: `navigate` changes with each route, and the document opened
  // for the widget's observation is a new route.
  const taken = useRef<PendingObservation | null>(null);
  const widgetAwaitsOutcome = useRef(false);

  useEffect(() => {
    const flush = async () => {
      const pending = getPendingObservation();
      if (!(await flushPendingObservation())) return false;
      if (sameDelivery(pending, taken.current)) {
        if (sameDelivery(peekAmbientWidgetDeliverPending(), taken.current))
          consumeAmbientWidgetDeliverPending();
        taken.current = null;
      }
      return true;
    };
    const openForObservation = async () => {
      if (await flush()) return;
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
      if (handle) void flush();
    });
    // The widget says "inserted" or "proposed" as the document that took its observation did.
    const stopOutcome = onObservationOutcome((outcome) => {
      if (!widgetAwaitsOutcome.current) return;
      widgetAwaitsOutcome.current = false;
      void emitAmbientWidgetDelivered(outcome);
    });
    const takeWidgetDelivery = () => {
      const delivery = peekAmbientWidgetDeliverPending();
      if (!delivery || sameDelivery(delivery, taken.current)) return;
      taken.current = delivery;
      widgetAwaitsOutcome.current = true;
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
