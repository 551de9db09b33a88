import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import { notifications, resetToasts } from '@/services/toasts'
import { useSettings } from '@/settings/useSettings'
import { installFakeLibrary, type FakeLibrary } from './testing/fakeLibrary'
import { resetAutoSave, useAutoSave } from './useAutoSave'
import { resetMacroTabs, useMacroTabs } from './useMacroTabs'

let shell: FakeShell
let library: FakeLibrary

async function settle() {
  for (let i = 0; i < 20; i++) await Promise.resolve()
}

async function withSettings(mode: string, duration: string) {
  await useSettings().updateAutoSave({ mode, duration })
}

async function openTab(): Promise<string> {
  library.add({ id: 'm', name: 'Backup' })
  const store = useMacroTabs()
  await store.openMacro('m')
  return store.activeTabId.value!
}

function edit(tabId: string, name: string) {
  useMacroTabs().updateTabContent(tabId, { name })
  useAutoSave().markAsModified()
  useAutoSave().scheduleAutoSave(tabId)
}

const saves = () => shell.callsOf('save_macro_with_actions').length

beforeEach(() => {
  localStorage.clear()
  resetMacroTabs()
  resetAutoSave()
  resetToasts()
  shell = installFakeShell({ commands: { set_setting: () => null, log_frontend_error: () => null } })
  library = installFakeLibrary(shell)
  vi.spyOn(console, 'error').mockImplementation(() => {})
  vi.spyOn(console, 'warn').mockImplementation(() => {})
})

afterEach(() => {
  resetAutoSave()
  vi.useRealTimers()
  vi.restoreAllMocks()
  shell.uninstall()
})

describe('useAutoSave', () => {
  it.each([
    ['auto', 'instant', true, 0],
    ['auto', 'short', true, 1000],
    ['auto', 'long', true, 5000],
    ['auto', 'whatever', true, 1000],
    ['manual', 'long', false, 0],
  ])('mode %s with duration %s: enabled %s, delay %i ms', async (mode, duration, enabled, delay) => {
    await withSettings(mode, duration)
    const autoSave = useAutoSave()
    expect([autoSave.isAutoSaveEnabled(), autoSave.getAutoSaveDelay()]).toEqual([enabled, delay])
  })

  it('saves 5000 ms after the last edit of a burst with the long delay', async () => {
    await withSettings('auto', 'long')
    const tabId = await openTab()
    vi.useFakeTimers()
    edit(tabId, 'One')
    await vi.advanceTimersByTimeAsync(3000)
    edit(tabId, 'Two')
    await vi.advanceTimersByTimeAsync(4999)
    expect(saves()).toBe(0)
    expect(useAutoSave().saveState.value).toBe('pending')
    await vi.advanceTimersByTimeAsync(1)
    await settle()
    expect(saves()).toBe(1)
    expect(library.stored('m')?.name).toBe('Two')
    expect(useAutoSave().saveState.value).toBe('saved')
    await vi.advanceTimersByTimeAsync(500)
    expect(useAutoSave().saveState.value).toBe('idle')
    expect(useMacroTabs().activeTab.value?.isModified).toBe(false)
  })

  it('saves at once with the instant delay', async () => {
    await withSettings('auto', 'instant')
    const tabId = await openTab()
    edit(tabId, 'Now')
    await vi.waitFor(() => expect(library.stored('m')?.name).toBe('Now'))
  })

  it('saves nothing in manual mode until the save button', async () => {
    await withSettings('manual', 'instant')
    const tabId = await openTab()
    vi.useFakeTimers()
    edit(tabId, 'Later')
    await vi.advanceTimersByTimeAsync(10_000)
    expect(saves()).toBe(0)
    expect(useAutoSave().saveState.value).toBe('idle')
    await expect(useAutoSave().forceSave(tabId)).resolves.toBe(true)
    expect(library.stored('m')?.name).toBe('Later')
  })

  it('goes back to pending with an error toast when the back end refuses, and tells the caller', async () => {
    await withSettings('auto', 'short')
    const tabId = await openTab()
    shell.handle('save_macro_with_actions', () => {
      throw { category: 'system_error', message: 'database is locked' }
    })
    vi.useFakeTimers()
    edit(tabId, 'Typed')
    await vi.advanceTimersByTimeAsync(1000)
    await settle()
    expect(useAutoSave().saveState.value).toBe('pending')
    expect(notifications.filter((toast) => toast.type === 'error')).toHaveLength(1)
    expect(console.error).toHaveBeenCalledWith('[Velto] Erreur de sauvegarde automatique:', expect.anything())
    // Nothing the user typed is lost: the tab keeps its content and its mark.
    expect(useMacroTabs().activeTab.value).toMatchObject({ isModified: true, content: { name: 'Typed' } })
    await expect(useAutoSave().forceSave(tabId)).resolves.toBe(false)
  })

  it('cancels the waiting save when the editor starts afresh on another tab', async () => {
    await withSettings('auto', 'short')
    const tabId = await openTab()
    vi.useFakeTimers()
    edit(tabId, 'Left behind')
    useAutoSave().initializeAsSaved()
    expect(useAutoSave().saveState.value).toBe('saved')
    await vi.advanceTimersByTimeAsync(2000)
    expect(saves()).toBe(0)
    expect(useAutoSave().saveState.value).toBe('idle')
    expect(useMacroTabs().activeTab.value?.isModified).toBe(true)
  })

  it('labels the button by its state and allows a save unless one runs', async () => {
    const autoSave = useAutoSave()
    const seen: [string, boolean][] = []
    for (const state of ['idle', 'pending', 'saving', 'saved'] as const) {
      autoSave.saveState.value = state
      seen.push([autoSave.buttonText.value, autoSave.canSave.value])
    }
    expect(seen).toEqual([
      ['Sauvegarder', true],
      ['Sauvegarde...', true],
      ['Sauvegarde', false],
      ['Sauvegardé', true],
    ])
  })
})
