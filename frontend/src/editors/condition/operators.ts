export const NUMERIC_OPERATORS = ['equals', 'notEquals', 'greaterThan', 'lessThan'] as const
export const TEXT_OPERATORS = ['equals', 'notEquals', 'contains', 'notContains'] as const
