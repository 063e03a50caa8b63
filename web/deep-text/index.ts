export { emitConfirmDecision, onConfirmBus, type ConfirmDecision } from "./confirm-bus";
