// The catalogues use two constructs only: "{name}" placeholders and plural
// texts whose forms are separated by " | ". Compiling them ourselves keeps
// every other character literal (an "@" or a lone "|" in a text is just text)
// and lets the page ship the i18n runtime without its message compiler.
import type { MessageCompiler, MessageContext, MessageFunction } from 'vue-i18n'

type Part = string | { name: string }

const PLACEHOLDER = /\{(\w+)\}/g
export const PLURAL_SEPARATOR = ' | '

function parseForm(text: string): Part[] {
  const parts: Part[] = []
  let last = 0
  for (const match of text.matchAll(PLACEHOLDER)) {
    if (match.index > last) parts.push(text.slice(last, match.index))
    parts.push({ name: match[1] })
    last = match.index + match[0].length
  }
  if (last < text.length) parts.push(text.slice(last))
  return parts
}

function display(value: unknown): string {
  if (value === undefined || value === null) return ''
  if (typeof value === 'object') {
    try {
      return JSON.stringify(value)
    } catch {
      return String(value)
    }
  }
  return String(value)
}

function render(parts: Part[], ctx: MessageContext<string>): string {
  let out = ''
  for (const part of parts) out += typeof part === 'string' ? part : display(ctx.named(part.name))
  return out
}

export function compileMessage(source: string): (ctx: MessageContext<string>) => string {
  const forms = source.split(PLURAL_SEPARATOR).map(parseForm)
  if (forms.length === 1) return (ctx) => render(forms[0], ctx)
  // ctx.plural picks the form by the count the caller gave (exactly one →
  // first form, anything else → second).
  const indexes = forms.map((_, index) => String(index))
  return (ctx) => render(forms[Number(ctx.plural(indexes))] ?? forms[forms.length - 1], ctx)
}

export const messageCompiler: MessageCompiler = (source) => {
  const fn = typeof source === 'string' ? compileMessage(source) : () => ''
  return fn as unknown as MessageFunction<string>
}
