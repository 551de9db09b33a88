// The page's shared client services, in one place for importers.
export {
  useToasts,
  showNotification,
  removeNotification,
  reportError,
  notifications,
  type Toast,
  type ToastType,
} from './toasts'
export {
  normalizeError,
  categorizeMessage,
  findUserError,
  toUserError,
  errorText,
  ERROR_CATEGORIES,
  type ErrorCategory,
  type NormalizedError,
  type UserErrorText,
} from './errors'
export { useExecutionBus } from './executionBus'
export { useClock } from './clock'
export { KeyValueStore, keyValueStore, recentApplicationsStore, type RecentApplication } from './keyValueStore'
export { useErrorLog } from './errorLog'
export { useRecentMacros, getAllMacros, type RecentMacroFile, type StoredMacro } from '../macros/recentMacros'
export { useNativeShortcuts, type ManagedShortcut } from './nativeShortcuts'
export { vKeyboardClick } from './keyboardClick'
export { formatTimeAgo, relativeAge, formatCountdown, countdownParts, type DateInput, type TranslateFn } from './time'
export {
  requestAppClose,
  requestStartRecording,
  onPageEvent,
  REQUEST_APP_CLOSE,
  START_RECORDING,
  type StartRecordingDetail,
} from './pageEvents'
export type { ActiveExecutionInfo, DesktopMacroLaunch } from './api/execution'
