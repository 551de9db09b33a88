import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import { t, setLocale } from '@/i18n'
import { useNativeShortcuts } from './nativeShortcuts'
import { formatCountdown, formatTimeAgo } from './time'

let shell: FakeShell

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {})
})

afterEach(() => {
  shell.uninstall()
  vi.restoreAllMocks()
})

const macro = (id: string, shortcut: string | null, mode?: string) => ({
  id,
  name: `Macro ${id}`,
  shortcut,
  execution_mode: mode,
  is_enabled: true,
  updated_at: 1,
})

describe('syncFromMacros', () => {
  it('releases every bound shortcut once, then binds each macro that has one', async () => {
    shell = installFakeShell({
      commands: {
        get_all_macros: () => [macro('a', 'Ctrl+A', 'instant'), macro('b', null), macro('c', 'Ctrl+A')],
        list_native_shortcuts: () => [
          { shortcut: 'Ctrl+X', file_path: 'old' },
          { shortcut: 'Ctrl+X', file_path: 'older' },
          { shortcut: '__overlay', file_path: 'o' },
        ],
        unregister_native_shortcut: () => ({ success: true }),
        register_native_shortcut: (args) => {
          if (args.filePath === 'c') throw { System: { Permission: { details: 'HotKey already exists: Ctrl+A' } } }
          return { success: true }
        },
        add_shortcut_target: () => ({ success: true }),
      },
    })
    await useNativeShortcuts().syncFromMacros()
    expect(shell.callsOf('unregister_native_shortcut')).toEqual([{ shortcut: 'Ctrl+X' }, { shortcut: '__overlay' }])
    expect(shell.callsOf('register_native_shortcut')).toEqual([
      { shortcut: 'Ctrl+A', filePath: 'a', fileName: 'Macro a', executionMode: 'instant', targetKind: 'macro' },
      { shortcut: 'Ctrl+A', filePath: 'c', fileName: 'Macro c', executionMode: 'debounce', targetKind: 'macro' },
    ])
    expect(shell.callsOf('add_shortcut_target')).toEqual([
      { shortcut: 'Ctrl+A', filePath: 'c', fileName: 'Macro c', executionMode: 'debounce', targetKind: 'macro' },
    ])
  })

  it('logs other registration failures and never rejects', async () => {
    shell = installFakeShell({
      commands: {
        get_all_macros: () => [macro('a', 'Ctrl+Q')],
        list_native_shortcuts: () => {
          throw 'list_native_shortcuts is not available yet'
        },
        register_native_shortcut: () => {
          throw { Input: { Parse: { details: 'Failed to parse shortcut Ctrl+Q' } } }
        },
      },
    })
    await expect(useNativeShortcuts().syncFromMacros()).resolves.toBeUndefined()
    expect(shell.callsOf('add_shortcut_target')).toEqual([])
    expect(console.error).toHaveBeenCalledWith('[NativeShortcuts] Failed to register shortcut for macro', 'a', expect.anything())
  })

  it('gives up quietly when the macros cannot be read', async () => {
    shell = installFakeShell({
      commands: {
        get_all_macros: () => {
          throw { category: 'unknown', message: 'get_all_macros is not available yet' }
        },
      },
    })
    await expect(useNativeShortcuts().syncFromMacros()).resolves.toBeUndefined()
    expect(console.error).toHaveBeenCalledWith('[NativeShortcuts] Sync failed:', expect.anything())
  })
})

describe('time texts in the catalogue languages', () => {
  it('reads naturally in French and English', () => {
    shell = installFakeShell()
    const now = Date.UTC(2024, 0, 1)
    setLocale('fr')
    expect(formatTimeAgo(now - 270_000, t, now)).toBe('Il y a 4 min 30 sec')
    expect(formatCountdown(now - 1, t, now)).toBe('Expirée')
    setLocale('en')
    expect(formatTimeAgo(now - 3_600_000, t, now)).toMatch(/1/)
    setLocale('fr')
  })
})
