export { useUpdater, initUpdaterPreferences, type UpdateInfo, type UpdateStatus } from './useUpdater'
export { default as UpdateBanner } from './UpdateBanner.vue'
