import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { defineComponent, h } from 'vue'
import { i18n } from '@/i18n'
import { resetMacroTabs } from '@/macros/useMacroTabs'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import MacrosTable from './MacrosTable.vue'
import { libraryBackend, storedMacro, type LibraryBackend } from './testBackend'
import { resetMacroLibrary } from './useMacroLibrary'

vi.mock('@/services/toasts', () => ({ showNotification: vi.fn(), reportError: vi.fn() }))
import { reportError } from '@/services/toasts'

const HEADER_PX = 40
const ROW_PX = 64
const CHROME_PX = 130

let shell: FakeShell
let backend: LibraryBackend
let resize: (() => void) | undefined
let viewport = 0

// jsdom lays nothing out: the scrolling ancestor's height, the header's and
// the rows' are given here, the way a window of that size would measure them.
function fakeLayout(): void {
  vi.stubGlobal(
    'ResizeObserver',
    class {
      constructor(callback: () => void) {
        resize = callback
      }
      observe() {}
      disconnect() {}
    },
  )
  vi.stubGlobal('requestAnimationFrame', (fn: FrameRequestCallback) => setTimeout(() => fn(0), 0) as unknown as number)
  vi.stubGlobal('cancelAnimationFrame', (id: number) => clearTimeout(id))
  vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockImplementation(function (this: HTMLElement) {
    return this.dataset.scroller !== undefined ? viewport : 0
  })
  vi.spyOn(Element.prototype, 'getBoundingClientRect').mockImplementation(function (this: Element) {
    const height = this.tagName === 'THEAD' ? HEADER_PX : this.tagName === 'TR' ? ROW_PX : 0
    return { top: 0, left: 0, right: 0, bottom: height, width: 0, height, x: 0, y: 0, toJSON: () => ({}) }
  })
}

const fitting = (rows: number) => CHROME_PX + HEADER_PX + rows * ROW_PX

async function settle(): Promise<void> {
  for (let i = 0; i < 3; i++) {
    await shell.flush()
    await flushPromises()
    await new Promise((resolve) => setTimeout(resolve, 0))
  }
}

async function mountTable(count: number) {
  backend = libraryBackend(
    Array.from({ length: count }, (_, i) => storedMacro(`m${i + 1}`, { name: `Macro ${i + 1}`, updated_at: 1000 + i })),
  )
  shell = installFakeShell({ commands: backend.commands })
  const Host = defineComponent({
    setup: () => () => h('div', { 'data-scroller': '', style: 'overflow-y: auto' }, [h(MacrosTable)]),
  })
  const wrapper = mount(Host, { global: { plugins: [i18n] }, attachTo: document.body })
  await settle()
  return wrapper
}

beforeEach(() => {
  i18n.global.locale.value = 'fr'
  resetMacroTabs()
  resetMacroLibrary()
  vi.mocked(reportError).mockClear()
  vi.spyOn(console, 'error').mockImplementation(() => {})
  fakeLayout()
})
afterEach(() => {
  shell.uninstall()
  vi.unstubAllGlobals()
  vi.restoreAllMocks()
  document.body.innerHTML = ''
})

describe('MacrosTable', () => {
  it('pages 25 macros in a window that fits 10 rows, and drops the footer once 30 fit', async () => {
    viewport = fitting(10)
    const wrapper = await mountTable(25)
    expect(wrapper.findAll('tbody tr')).toHaveLength(10)
    await wrapper.find('[data-page-next]').trigger('click')
    await wrapper.find('[data-page-next]').trigger('click')
    expect(wrapper.find('[data-library-pager]').text()).toContain('Affichage de 21 à 25 sur 25 macros')
    expect(wrapper.find('[data-library-pager]').text()).toContain('Page 3 sur 3')
    expect(wrapper.find('[data-page-next]').attributes('disabled')).toBeDefined()
    expect(wrapper.findAll('tbody tr')).toHaveLength(5)

    viewport = fitting(30)
    resize?.()
    await settle()
    expect(wrapper.find('[data-library-pager]').exists()).toBe(false)
    expect(wrapper.findAll('tbody tr')).toHaveLength(25)
  })

  it('never shows fewer than three rows in a window too low for them', async () => {
    viewport = 100
    const wrapper = await mountTable(10)
    expect(wrapper.findAll('tbody tr')).toHaveLength(3)
  })

  it('deletes at once on Shift+click and asks first on a plain click', async () => {
    viewport = fitting(10)
    const wrapper = await mountTable(3)
    await wrapper.find('[data-macro="m3"] [data-delete]').trigger('click', { shiftKey: true })
    await settle()
    expect(shell.callsOf('delete_macro')).toEqual([{ macroId: 'm3' }])
    expect(wrapper.find('[data-macro="m3"]').exists()).toBe(false)

    await wrapper.find('[data-macro="m2"] [data-delete]').trigger('click')
    await settle()
    expect(shell.callsOf('delete_macro')).toHaveLength(1)
    const confirm = document.querySelector<HTMLButtonElement>('.btn-error')
    expect(confirm, 'the confirmation dialog').not.toBeNull()
    confirm!.click()
    await settle()
    expect(shell.callsOf('delete_macro')).toEqual([{ macroId: 'm3' }, { macroId: 'm2' }])
  })

  it('keeps a refused name in the field with the reason, and stores a good one', async () => {
    viewport = fitting(10)
    const wrapper = await mountTable(1)
    await wrapper.find('[data-rename]').trigger('click')
    const input = wrapper.find('[data-rename-input]')
    await input.setValue('   ')
    await input.trigger('keydown', { key: 'Enter' })
    await settle()
    expect(wrapper.find('[data-rename-problem]').text()).toBe('Le nom de la macro ne peut pas être vide.')
    expect((wrapper.find('[data-rename-input]').element as HTMLInputElement).value).toBe('   ')
    expect(shell.callsOf('update_macro')).toHaveLength(0)

    await wrapper.find('[data-rename-input]').setValue('Nouveau nom')
    await wrapper.find('[data-rename-input]').trigger('keydown', { key: 'Enter' })
    await settle()
    expect(wrapper.find('[data-rename-input]').exists()).toBe(false)
    expect(wrapper.find('[data-macro="m1"] .name').text()).toBe('Nouveau nom')
  })

  it('tells the user when a macro deleted in another window cannot be renamed, and keeps the typed name', async () => {
    viewport = fitting(10)
    const wrapper = await mountTable(1)
    backend.macros.delete('m1')
    await wrapper.find('[data-rename]').trigger('click')
    await wrapper.find('[data-rename-input]').setValue('Nouveau nom')
    await wrapper.find('[data-rename-input]').trigger('keydown', { key: 'Enter' })
    await settle()
    expect(vi.mocked(reportError)).toHaveBeenCalledWith(
      expect.objectContaining({ message: 'Macro not found' }),
      'Error renaming macro',
    )
    expect((wrapper.find('[data-rename-input]').element as HTMLInputElement).value).toBe('Nouveau nom')
    expect(wrapper.find('[data-rename-problem]').text()).toBe('Impossible de renommer la macro')
  })

  it('offers its create button when there is no macro, and says when a search finds none', async () => {
    viewport = fitting(10)
    const wrapper = await mountTable(0)
    const host = wrapper.findComponent(MacrosTable)
    await wrapper.find('[data-create-first]').trigger('click')
    expect(host.emitted('create')).toHaveLength(1)
    wrapper.unmount()
    shell.uninstall()

    const again = await mountTable(2)
    await again.find('[data-library-search] input').setValue('zzz')
    await settle()
    expect(again.find('[data-library-no-results]').text()).toContain('Aucune macro ne correspond à « zzz »')
    await again.find('[data-library-search] input').setValue('macro 1')
    await settle()
    expect(again.findAll('tbody tr').map((row) => row.attributes('data-macro'))).toEqual(['m1'])
    await again.find('[data-macro="m1"]').trigger('click')
    expect(again.findComponent(MacrosTable).emitted('macroSelect')).toEqual([['m1']])
  })
})
