export { useSounds, playSoundEffect, initSoundPreferences } from './useSounds'
export {
  SOUND_EFFECTS,
  normalizeVolume,
  readSoundPreferences,
  type SoundEffect,
  type SoundPreferences,
} from './soundPreferences'
export {
  MACRO_NOTIFICATION_MODES,
  normalizeMacroNotificationMode,
  parseNotificationLaunch,
  notifyMacroResult,
  listenForMacroResults,
  buildResultNotification,
  type MacroNotificationMode,
} from './resultNotifications'
