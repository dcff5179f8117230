// The internal calls of the engine are declared in this folder, one file per binding unit, as partial
// members of the classes they belong to. Each is registered by the engine under "Namespace.Class::Method".
