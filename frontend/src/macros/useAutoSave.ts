// The editor's save state and the delayed saves that edits turn into, as the
// user's auto-save settings ask. One timer for the whole editor: scheduling a
// save cancels the one that was waiting.
import { computed, ref } from 'vue'
import { t } from '@/i18n'
import { reportError } from '@/services/toasts'
import { useSettings } from '@/settings/useSettings'
import { useMacroTabs } from './useMacroTabs'
import type { SaveState } from './types'

export const SAVED_DISPLAY_MS = 500
export const AUTO_SAVE_ERROR_CONTEXT = 'Erreur de sauvegarde automatique'

const saveState = ref<SaveState>('idle')
let timer: ReturnType<typeof setTimeout> | undefined
let savedTimer: ReturnType<typeof setTimeout> | undefined

function cancelPending(): void {
  if (timer !== undefined) clearTimeout(timer)
  timer = undefined
}

function showSaved(): void {
  saveState.value = 'saved'
  if (savedTimer !== undefined) clearTimeout(savedTimer)
  savedTimer = setTimeout(() => {
    savedTimer = undefined
    if (saveState.value === 'saved') saveState.value = 'idle'
  }, SAVED_DISPLAY_MS)
}

async function saveTab(tabId: string): Promise<boolean> {
  saveState.value = 'saving'
  try {
    await useMacroTabs().saveMacro(tabId)
    showSaved()
    return true
  } catch (failure) {
    saveState.value = 'pending'
    reportError(failure, AUTO_SAVE_ERROR_CONTEXT)
    return false
  }
}

export function useAutoSave() {
  const settings = useSettings()

  const isAutoSaveEnabled = (): boolean => settings.isAutoSaveEnabled()
  const getAutoSaveDelay = (): number => settings.getAutoSaveDelay()

  function scheduleAutoSave(tabId: string): void {
    if (!isAutoSaveEnabled()) return
    cancelPending()
    saveState.value = 'pending'
    const delay = getAutoSaveDelay()
    if (delay <= 0) {
      void saveTab(tabId)
      return
    }
    timer = setTimeout(() => {
      timer = undefined
      void saveTab(tabId)
    }, delay)
  }

  /** Saves at once; answers whether the save succeeded. */
  function forceSave(tabId: string): Promise<boolean> {
    cancelPending()
    return saveTab(tabId)
  }

  function markAsModified(): void {
    if (saveState.value === 'saved') saveState.value = 'idle'
  }

  function initializeAsSaved(): void {
    cancelPending()
    showSaved()
  }

  return {
    saveState,
    canSave: computed(() => saveState.value !== 'saving'),
    buttonText: computed(() => t(`saveState.${saveState.value}`)),
    isAutoSaveEnabled,
    getAutoSaveDelay,
    scheduleAutoSave,
    forceSave,
    markAsModified,
    initializeAsSaved,
  }
}

/** Back to a fresh page: no timers, state "idle". */
export function resetAutoSave(): void {
  cancelPending()
  if (savedTimer !== undefined) clearTimeout(savedTimer)
  savedTimer = undefined
  saveState.value = 'idle'
}
