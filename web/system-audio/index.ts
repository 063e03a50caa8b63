export { requestSystemAudioPermission, requestSystemAudioPermissionIfNeeded } from "./permission";
export {
  TeleconsultationToggle,
  type TeleconsultationToggleProps,
} from "./teleconsultation-toggle";
