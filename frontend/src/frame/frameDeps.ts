// The services the main frame drives, as they exist in this page.
import type { Router } from 'vue-router'
import { SettingsService } from '@/services/settings/SettingsService'
import { reportError } from '@/services/toasts'
import { useNativeShortcuts } from '@/services/nativeShortcuts'
import { getAllMacros } from '@/services/recentMacros'
import { listenForMacroResults, parseNotificationLaunch, playSoundEffect } from '@/sounds'
import { useUpdater } from '@/updater/useUpdater'
import { useOnboarding } from '@/onboarding'
import type { MainFrameDeps } from './mainFrame'

export function frameDeps(router: Router): MainFrameDeps {
  const updater = useUpdater()
  return {
    getAllSettings: () => SettingsService.getAllSettings(),
    getSetting: (key) => SettingsService.getSetting(key),
    setSetting: (key, value) => SettingsService.setSetting(key, value),
    navigate: (location) => router.push(location),
    reportError,
    playMacroEndSound: () => playSoundEffect('macroEnd'),
    listenForMacroResults,
    parseNotificationLaunch,
    startAutoCheck: () => updater.startAutoCheck(),
    stopAutoCheck: () => updater.stopAutoCheck(),
    syncNativeShortcuts: () => useNativeShortcuts().syncFromMacros(),
    startTourIfFirstLaunch: (countMacros) => useOnboarding().startIfFirstLaunch(countMacros),
    countMacros: async () => (await getAllMacros()).length,
    // MOUNT POINT (recording flow): the recorder's page flow takes these
    // events once it is in the page.
    recording: {
      onF9: () => undefined,
      onPanelStop: () => undefined,
      onStartRecording: () => undefined,
      dispose: () => undefined,
    },
  }
}
