// The ambient consultation: listening to the room, the observation generated from it, and its
// views on the home page, in the document and in the widget window.
export {
  AmbientController,
  setAmbientController,
  setAmbientWidgetBridge,
  useAmbientConsultation,
  type AmbientConsultation,
} from "./controller";
export {
  ambientWidgetHoldsConsultation,
  AmbientSessionStore,
  type AmbientStatus,
} from "./session-store";
export { ambientModelOptions } from "./models";
export { useProcessRecordAsObservation } from "./process-record";
export {
  AMBIENT_VIEW_TEXTS,
  AmbientConsultationTab,
  AmbientHomePanel,
  AudioLevelBars,
  KeyCap,
  ModelSelect,
  Spinner,
  StethoscopeButton,
} from "./views";
