// The services the main frame drives, as they exist in this page.
import type { Router } from 'vue-router'
import { SettingsService } from '@/settings/SettingsService'
import { reportError } from '@/services/toasts'
import { useNativeShortcuts } from '@/services/nativeShortcuts'
import { getAllMacros } from '@/macros/recentMacros'
import { listenForMacroResults, parseNotificationLaunch, playSoundEffect } from '@/sounds'
import { useUpdater } from '@/updater/useUpdater'
import { useOnboarding } from '@/onboarding'
import type { MainFrameDeps } from './mainFrame'
import { useMacroTabs } from '@/macros/useMacroTabs'
import { disposeRecordingFlow, useRecordingFlow } from '@/recording/recordingFlow'

/** The recorder's page flow takes F9, the panel's Stop and the create dialog's record card. */
function recordingHooks(router: Router): MainFrameDeps['recording'] {
  const flow = useRecordingFlow({
    reportError,
    openMacro: (macroId) => useMacroTabs().openMacro(macroId),
    navigate: (location) => router.push(location),
  })
  const failed = (what: string) => (error: unknown) => reportError(error, what)
  return {
    onF9: () => void flow.onF9().catch(failed('Error stopping recording')),
    onPanelStop: () => void flow.onPanelStop().catch(failed('Error stopping recording')),
    onStartRecording: (detail) => void flow.onStartRecording(detail).catch(failed('Failed to start recording')),
    dispose: () => disposeRecordingFlow(),
  }
}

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
    recording: recordingHooks(router),
  }
}
